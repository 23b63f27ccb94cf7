/*
 * Holds typed constants and gives them equality, order, hashing and three text forms. Factories
 * pair a DataType with a stored alternative in of, and later methods choose their path by one or
 * the other, so the two must agree. Several types share an alternative: dates, times and
 * timestamps are stored as 64-bit integers, and Float32 as a double. append_value writes the bare
 * value, append_display wraps it with its variant name, and append_sql writes SQL syntax for the
 * families it handles itself. Equality and hash must change together, so that equal values keep
 * equal hashes.
 */
#include "engine/planner/types/scalar_value.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace quorlane::planner {

namespace {

// Uses only the less-than operator, so two operands of which neither is less come out Equal. That
// includes NaN, which callers must handle beforehand.
template <typename T>
Ordering compare(const T& a, const T& b) {
  return a < b ? Ordering::Less : b < a ? Ordering::Greater : Ordering::Equal;
}

std::size_t double_hash(double d) {
  // Every NaN gets one fixed hash whatever its bits, because operator== treats all NaNs as equal.
  if (std::isnan(d)) return 0x7ff8;
  if (d == 0.0) d = 0.0;  // -0.0 and 0.0 are equal, so they hash alike
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return std::hash<std::uint64_t>{}(bits);
}

void append_hex(std::string& out, const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Iterating as unsigned char keeps bytes from 128 up positive, so the shift gives an index from
  // 0 to 15.
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
}

}  // namespace

std::string int128_text(Int128 v) {
  // The loop below produces no digits for zero, so zero is answered here.
  if (v == 0) return "0";
  const bool negative = v < 0;
  // Work on the magnitude as unsigned so that the most negative value has one too.
  __extension__ typedef unsigned __int128 UInt128;
  UInt128 m = negative ? UInt128(0) - static_cast<UInt128>(v) : static_cast<UInt128>(v);
  std::string digits;
  while (m != 0) {
    digits += static_cast<char>('0' + static_cast<int>(m % 10));
    m /= 10;
  }
  // Digits are collected lowest first, so the sign goes on last and the reversal brings it to the
  // front.
  if (negative) digits += '-';
  return std::string(digits.rbegin(), digits.rend());
}

// The value is unscaled divided by 10^scale, written without an exponent. A negative scale appends
// zeros, so 5 at scale -2 is "500", and zero stays "0".
std::string decimal_text(Int128 unscaled, std::int8_t scale) {
  std::string digits = int128_text(unscaled);
  if (scale <= 0) {
    if (unscaled != 0) digits.append(static_cast<std::size_t>(-scale), '0');
    return digits;
  }
  const bool negative = !digits.empty() && digits[0] == '-';
  std::string mag = negative ? digits.substr(1) : digits;
  const auto s = static_cast<std::size_t>(scale);
  // Pads with zeros until one digit stands before the point. For 5 at scale 2 the text "5" becomes
  // "005", and the point inserted next makes it "0.05". The sign was taken off above so that the
  // zeros do not land in front of it.
  if (mag.size() <= s) mag.insert(0, s + 1 - mag.size(), '0');
  mag.insert(mag.size() - s, 1, '.');
  return negative ? "-" + mag : mag;
}

std::string float_text(double v, bool single_precision) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  // to_chars writes the shortest text that reads back to the same value. A Float32 is narrowed
  // first, since 0.1 widened to double would otherwise print as 0.10000000149011612. A whole
  // number prints without a point, 1.0 as "1".
  const auto r = single_precision ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                                  : std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string date_text(std::int32_t days) {
  // Civil date from a day count (proleptic Gregorian calendar).
  std::int64_t z = static_cast<std::int64_t>(days) + 719468;
  // Division truncates toward zero, so a negative count is lowered first to get the floor. That
  // keeps doe between 0 and 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, so they move on to the next. Day 0
  // gives y 1969, doy 306, mp 10, d 1 and m 1, and this step makes it 1970-01-01.
  if (m <= 2) ++y;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m),
                static_cast<long long>(d));
  return buf;
}

// The type and the stored alternative must match, because append_sql, for one, picks the
// alternative to read from the type's family.
ScalarValue ScalarValue::of(DataType type, Storage value) {
  ScalarValue s;
  s.type_ = std::move(type);
  s.v_ = std::move(value);
  return s;
}

// A typed null: the type is kept and the value is empty.
ScalarValue ScalarValue::null_of(DataType type) { return of(std::move(type), std::monostate{}); }
ScalarValue ScalarValue::boolean(bool v) { return of(DataType::boolean(), v); }
ScalarValue ScalarValue::signed_of(TypeKind kind, std::int64_t v) { return of(DataType::of(kind), v); }
ScalarValue ScalarValue::unsigned_of(TypeKind kind, std::uint64_t v) { return of(DataType::of(kind), v); }
// Widening to double is exact. The type stays Float32, which tells append_value to print it as
// one.
ScalarValue ScalarValue::float32(float v) { return of(DataType::float32(), static_cast<double>(v)); }
ScalarValue ScalarValue::float64(double v) { return of(DataType::float64(), v); }
ScalarValue ScalarValue::decimal128(Int128 unscaled, std::uint8_t precision, std::int8_t scale) {
  return of(DataType::decimal128(precision, scale), unscaled);
}
ScalarValue ScalarValue::utf8(std::string v) { return of(DataType::utf8(), std::move(v)); }
ScalarValue ScalarValue::binary(std::string bytes) { return of(DataType::binary(), std::move(bytes)); }
ScalarValue ScalarValue::date32(std::int32_t days) { return of(DataType::date32(), static_cast<std::int64_t>(days)); }
ScalarValue ScalarValue::time64(TimeUnit unit, std::int64_t since_midnight) {
  return of(DataType::time64(unit), since_midnight);
}
ScalarValue ScalarValue::timestamp(TimeUnit unit, std::int64_t since_epoch, std::optional<std::string> time_zone) {
  return of(DataType::timestamp(unit, std::move(time_zone)), since_epoch);
}
ScalarValue ScalarValue::interval(IntervalMonthDayNano v) { return of(DataType::interval_month_day_nano(), v); }
// The elements are held through a shared pointer to const, so copies of a list or struct share
// them instead of duplicating them.
ScalarValue ScalarValue::list(std::vector<ScalarValue> values, Field item) {
  return of(DataType::list(std::move(item)), std::make_shared<const std::vector<ScalarValue>>(std::move(values)));
}
ScalarValue ScalarValue::struct_of(std::vector<Field> fields, std::vector<ScalarValue> values) {
  return of(DataType::struct_of(std::move(fields)), std::make_shared<const std::vector<ScalarValue>>(std::move(values)));
}

std::string_view ScalarValue::variant_name() const {
  switch (type_.kind()) {
    case TypeKind::Time64:
      return type_.unit() == TimeUnit::Microsecond ? "Time64Microsecond" : "Time64Nanosecond";
    case TypeKind::Timestamp:
      return type_.unit() == TimeUnit::Microsecond ? "TimestampMicrosecond" : "TimestampNanosecond";
    case TypeKind::Interval: return "IntervalMonthDayNano";
    default: return type_kind_name(type_.kind());
  }
}

// Looks only at the kind and, for times and timestamps, the unit. Precision, scale, time zone and
// element types may still differ.
bool ScalarValue::same_variant(const ScalarValue& other) const {
  if (type_.kind() != other.type_.kind()) return false;
  const TypeKind k = type_.kind();
  return (k != TypeKind::Time64 && k != TypeKind::Timestamp) || type_.unit() == other.type_.unit();
}

std::optional<bool> ScalarValue::as_bool() const {
  if (const bool* b = std::get_if<bool>(&v_)) return *b;
  return std::nullopt;
}

// The accessors go by the stored alternative, not the type, and convert nothing. This one
// therefore also answers for dates, times and timestamps, but gives nothing for a value stored as
// unsigned.
std::optional<std::int64_t> ScalarValue::as_int64() const {
  if (const auto* v = std::get_if<std::int64_t>(&v_)) return *v;
  return std::nullopt;
}

std::optional<std::uint64_t> ScalarValue::as_uint64() const {
  if (const auto* v = std::get_if<std::uint64_t>(&v_)) return *v;
  return std::nullopt;
}

std::optional<double> ScalarValue::as_double() const {
  if (const auto* v = std::get_if<double>(&v_)) return *v;
  return std::nullopt;
}

std::optional<Int128> ScalarValue::as_decimal() const {
  if (const auto* v = std::get_if<Int128>(&v_)) return *v;
  return std::nullopt;
}

// Also returns the bytes of a Binary value. The pointer leads into this value, so it is good only
// while the value lives unchanged; null means another alternative is stored.
const std::string* ScalarValue::as_string() const { return std::get_if<std::string>(&v_); }

std::optional<IntervalMonthDayNano> ScalarValue::as_interval() const {
  if (const auto* v = std::get_if<IntervalMonthDayNano>(&v_)) return *v;
  return std::nullopt;
}

const std::vector<ScalarValue>* ScalarValue::as_values() const {
  if (const auto* v = std::get_if<std::shared_ptr<const std::vector<ScalarValue>>>(&v_)) return v->get();
  return nullptr;
}

bool operator==(const ScalarValue& a, const ScalarValue& b) {
  // The index test separates a typed null from a value of the same type and lets the std::get
  // below succeed.
  if (!(a.type_ == b.type_) || a.v_.index() != b.v_.index()) return false;
  if (const auto* x = std::get_if<double>(&a.v_)) {
    const double y = std::get<double>(b.v_);
    // Counting NaN as equal to NaN lets a value equal a copy of itself.
    return *x == y || (std::isnan(*x) && std::isnan(y));
  }
  // Compares the elements. The general comparison below would compare the shared pointers, so two
  // lists built separately from the same values would differ.
  if (const auto* x = a.as_values()) return *x == *b.as_values();
  return a.v_ == b.v_;
}

// No result means the two have no order, which callers must tell apart from Equal. Values of
// different variants have none. Timestamps compare by their counts, whatever their time zones.
std::optional<Ordering> ScalarValue::partial_cmp(const ScalarValue& other) const {
  if (!same_variant(other)) return std::nullopt;
  // Unscaled integers compare correctly only at one scale: 1.0 is stored as 10 and 1.00 as 100.
  // The test comes before the null test, so nulls of different scales have no order either.
  if (type_.kind() == TypeKind::Decimal128 && type_.scale() != other.type_.scale()) return std::nullopt;
  // A null sorts before any value. It has to be settled here, because the visitor reads other with
  // the alternative of this value and std::get throws on a mismatch.
  if (is_null() || other.is_null()) {
    if (is_null() && other.is_null()) return Ordering::Equal;
    return is_null() ? Ordering::Less : Ordering::Greater;
  }
  return std::visit(
      [&](const auto& x) -> std::optional<Ordering> {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(other.v_);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return Ordering::Equal;
        } else if constexpr (std::is_same_v<T, double>) {
          // NaN equals only NaN and has no order against numbers.
          if (std::isnan(x) || std::isnan(y)) {
            if (std::isnan(x) && std::isnan(y)) return Ordering::Equal;
            return std::nullopt;
          }
          return compare(x, y);
        } else if constexpr (std::is_same_v<T, IntervalMonthDayNano>) {
          // Months, days and nanoseconds do not convert into each other (a month has no fixed
          // length), so only equal intervals have an order.
          if (x == y) return Ordering::Equal;
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, std::shared_ptr<const std::vector<ScalarValue>>>) {
          const auto& xs = *x;
          const auto& ys = *y;
          for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
            auto c = xs[i].partial_cmp(ys[i]);
            // The first pair that is not Equal decides, even if that pair has no order. If all
            // shared positions are equal, the shorter list comes first, so [1] is Less than [1,
            // 2].
            if (!c || *c != Ordering::Equal) return c;
          }
          return compare(xs.size(), ys.size());
        } else {
          return compare(x, y);
        }
      },
      v_);
}

// quote_text puts double quotes around strings, bytes and dates; other values ignore it. Times and
// timestamps print as their raw count.
void ScalarValue::append_value(std::string& out, bool quote_text) const {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out += "NULL";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += x ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          if (type_.kind() == TypeKind::Date32) {
            if (quote_text) out += '"';
            out += date_text(static_cast<std::int32_t>(x));
            if (quote_text) out += '"';
          } else {
            out += std::to_string(x);
          }
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          out += std::to_string(x);
        } else if constexpr (std::is_same_v<T, double>) {
          out += float_text(x, type_.kind() == TypeKind::Float32);
        } else if constexpr (std::is_same_v<T, Int128>) {
          out += decimal_text(x, type_.scale());
        } else if constexpr (std::is_same_v<T, std::string>) {
          if (quote_text) out += '"';
          if (type_.kind() == TypeKind::Binary) {
            append_hex(out, x);
          } else {
            out += x;
          }
          if (quote_text) out += '"';
        } else if constexpr (std::is_same_v<T, IntervalMonthDayNano>) {
          out += "months: " + std::to_string(x.months) + ", days: " + std::to_string(x.days) +
                 ", nanoseconds: " + std::to_string(x.nanoseconds);
        } else {
          // Elements are written with append_display whatever quote_text says, so each shows its
          // own variant name. In a struct the field's name comes first, and a value beyond the
          // declared fields appears without one.
          const bool is_struct = type_.kind() == TypeKind::Struct;
          out += is_struct ? "{" : "[";
          for (std::size_t i = 0; i < x->size(); ++i) {
            if (i) out += ", ";
            if (is_struct && i < type_.struct_fields().size()) {
              out += type_.struct_fields()[i].name();
              out += ": ";
            }
            (*x)[i].append_display(out);
          }
          out += is_struct ? "}" : "]";
        }
      },
      v_);
}

// Writes the variant name and the value in parentheses, followed by the type facts the name leaves
// out. A timestamp of 5 microseconds without a zone is TimestampMicrosecond(5, None). The null
// type is a bare NULL, while a typed null keeps its wrapper.
void ScalarValue::append_display(std::string& out) const {
  if (type_.is_null()) {
    out += "NULL";
    return;
  }
  out += variant_name();
  out += '(';
  append_value(out, true);
  switch (type_.kind()) {
    case TypeKind::Decimal128:
      out += ", " + std::to_string(type_.precision()) + ", " + std::to_string(type_.scale());
      break;
    case TypeKind::Timestamp:
      out += ", ";
      if (const auto& tz = type_.time_zone()) {
        out += "Some(";
        append_debug_string(out, *tz);
        out += ')';
      } else {
        out += "None";
      }
      break;
    default: break;
  }
  out += ')';
}

namespace {

struct IntervalUnit {
  const char* name;    // as INTERVAL 'n' name
  const char* plural;  // inside an interval's text
  std::int64_t nanoseconds;
};

// One unit, INTERVAL '7' DAY, where the interval is a whole count of one: the form PostgreSQL,
// DuckDB and MariaDB all read. Else its parts in one quoted text, as PostgreSQL and DuckDB read it.
void append_interval_sql(std::string& out, const IntervalMonthDayNano& i) {
  constexpr std::int64_t second = 1000000000;
  // Ordered from the largest unit down, which both loops below depend on.
  static constexpr IntervalUnit kClockUnits[] = {
      {"HOUR", "hours", 3600 * second}, {"MINUTE", "minutes", 60 * second}, {"SECOND", "seconds", second}};
  const auto one = [&](std::int64_t n, const char* unit) {
    out += "INTERVAL '" + std::to_string(n) + "' " + unit;
  };
  const int parts = (i.months != 0) + (i.days != 0) + (i.nanoseconds != 0);
  if (parts == 0) return one(0, "SECOND");
  if (parts == 1) {
    // Whole years are preferred, so 24 months is INTERVAL '2' YEAR and 14 months is INTERVAL '14'
    // MONTH.
    if (i.months != 0) return i.months % 12 == 0 ? one(i.months / 12, "YEAR") : one(i.months, "MONTH");
    if (i.days != 0) return one(i.days, "DAY");
    // The largest unit that divides the count wins, so an hour and a half is INTERVAL '90' MINUTE.
    // If not even a second divides it, the text form below is used.
    for (const IntervalUnit& u : kClockUnits)
      if (i.nanoseconds % u.nanoseconds == 0) return one(i.nanoseconds / u.nanoseconds, u.name);
  }
  std::string text;
  const auto part = [&](std::int64_t n, const char* unit) {
    if (n == 0) return;
    if (!text.empty()) text += ' ';
    text += std::to_string(n) + ' ' + unit;
  };
  part(i.months, "months");
  part(i.days, "days");
  std::int64_t rest = i.nanoseconds;
  for (const IntervalUnit& u : kClockUnits) {
    if (u.nanoseconds == second) break;
    // Division and remainder both truncate toward zero, so each part of a negative interval
    // carries its own minus sign: -5400 seconds splits into -1 hours and -30 minutes.
    part(rest / u.nanoseconds, u.plural);
    rest %= u.nanoseconds;
  }
  if (rest % second == 0) {
    part(rest / second, "seconds");
  } else {
    std::string fraction = std::to_string(rest < 0 ? -(rest % second) : rest % second);
    // Restores the leading zeros the integer lost: 50 milliseconds is 50000000, padded to
    // "050000000" and then trimmed to "05". Here the fraction is not zero, so the trimming stops
    // at a digit.
    fraction.insert(0, 9 - fraction.size(), '0');
    while (fraction.back() == '0') fraction.pop_back();
    if (!text.empty()) text += ' ';
    // The sign is written apart from the digits, because half a second below zero has the whole
    // part 0, which would lose it. The result is "-0.5 seconds".
    text += std::string(rest < 0 ? "-" : "") + std::to_string(rest < 0 ? -(rest / second) : rest / second) + '.' +
            fraction + " seconds";
  }
  out += "INTERVAL '" + text + '\'';
}

}  // namespace

void ScalarValue::append_sql(std::string& out) const {
  // Nulls must leave before the switch, where std::get would throw on an empty value. A typed null
  // loses its type here.
  if (type_.is_null() || std::holds_alternative<std::monostate>(v_)) {
    out += "NULL";
    return;
  }
  switch (type_.family()) {
    case TypeFamily::Boolean: out += std::get<bool>(v_) ? "TRUE" : "FALSE"; return;
    case TypeFamily::Integer:
    case TypeFamily::Float:
    case TypeFamily::Decimal: append_value(out, false); return;
    case TypeFamily::String:
      out += '\'';
      for (char c : std::get<std::string>(v_)) {
        // A quote inside the text is doubled, so it's becomes 'it''s'.
        if (c == '\'') out += '\'';
        out += c;
      }
      out += '\'';
      return;
    case TypeFamily::Binary:
      out += "X'";
      append_value(out, false);
      out += '\'';
      return;
    case TypeFamily::Date:
      out += "DATE '";
      append_value(out, false);
      out += '\'';
      return;
    case TypeFamily::Interval:
      if (const auto* i = std::get_if<IntervalMonthDayNano>(&v_)) {
        append_interval_sql(out, *i);
        return;
      }
      append_display(out);
      return;
    default: append_display(out); return;
  }
}


std::string ScalarValue::display() const {
  std::string out;
  append_display(out);
  return out;
}

// The value alone, without a variant name or quotes of its own; display gives the tagged form.
std::string ScalarValue::value_text() const {
  std::string out;
  append_value(out, false);
  return out;
}

std::size_t ScalarValue::hash() const {
  std::size_t h = type_.hash();
  // Mixing in the index sets a typed null apart from a value of the same type, so the empty
  // alternative needs nothing more.
  hash_mix(h, v_.index());
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
        } else if constexpr (std::is_same_v<T, double>) {
          hash_mix(h, double_hash(x));
        } else if constexpr (std::is_same_v<T, Int128>) {
          // The number is hashed as two 64-bit halves, as std::hash need not support 128-bit
          // integers.
          hash_mix(h, std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(x)));
          hash_mix(h, std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(x >> 64)));
        } else if constexpr (std::is_same_v<T, IntervalMonthDayNano>) {
          hash_mix(h, std::hash<std::int64_t>{}(x.months));
          hash_mix(h, std::hash<std::int64_t>{}(x.days));
          hash_mix(h, std::hash<std::int64_t>{}(x.nanoseconds));
        } else if constexpr (std::is_same_v<T, std::shared_ptr<const std::vector<ScalarValue>>>) {
          // Hashes the elements rather than the pointer, to match operator==, which compares lists
          // by content.
          for (const ScalarValue& v : *x) hash_mix(h, v.hash());
        } else {
          hash_mix(h, std::hash<T>{}(x));
        }
      },
      v_);
  return h;
}

}  // namespace quorlane::planner

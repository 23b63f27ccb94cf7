/*
 * Turns the constants and type names of SQL text into typed planner values. number_literal checks
 * the shape with well_formed, which also tells it whether to take the integer or the fractional
 * path, and then chooses a type by magnitude or digit count. interval_literal sums its amounts as
 * doubles in months, days and nanoseconds and makes whole fields of them only at the end. Bad
 * numbers, hex texts and type names are reported to the caller, whereas a bad interval becomes the
 * zero interval.
 */
#include "engine/planner/types/literal.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/ascii.hpp"
#include "engine/planner/types/type_names.hpp"

namespace quorlane::planner {

namespace {

__extension__ typedef unsigned __int128 UInt128;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The sign is applied last, so t itself holds none. from_chars leaves v unchanged when the result
// is out of range, which is why a value has to be chosen here: 1e400 becomes infinity and 1e-400
// becomes zero.
double read_double(std::string_view t, bool negative) {
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: infinity, or zero when the exponent is negative.
    const auto e = t.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < t.size() && t[e + 1] == '-';
    v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return negative ? -v : v;
}

// 10^38 is the first integer with 39 digits, one more than a Decimal128 holds. It still fits in
// 128 bits.
const UInt128 kDecimal38Limit = [] {
  UInt128 v = 1;
  for (int i = 0; i < 38; ++i) v *= 10;
  return v;
}();

}  // namespace

// Digits on both sides of the point go into one count, so "5." and ".5" pass while "." fails. A
// sign is accepted only in the exponent, and an exponent needs a digit of its own: "1e" fails.
// Trailing characters fail the final test.
bool well_formed(std::string_view t, bool& fractional) {
  std::size_t i = 0, mantissa_digits = 0;
  fractional = false;
  while (i < t.size() && is_digit(t[i])) ++i, ++mantissa_digits;
  if (i < t.size() && t[i] == '.') {
    fractional = true;
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    fractional = true;
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == t.size();
}

Result<ScalarValue> number_literal(std::string_view text, bool negative) {
  bool fractional = false;
  if (!well_formed(text, fractional)) return fail(PlanError::make(Msg::number_literal, std::string(text)));
  if (fractional) {
    // A point without an exponent is an exact number: DECIMAL with as many digits as written
    // and the fraction's as its scale (3.0 is DECIMAL(2, 1)), so 3.0000000000000001 and 3.0
    // stay two values. An exponent, or more digits than a decimal holds, is a double.
    const std::size_t point = text.find('.');
    if (text.find_first_of("eE") == std::string_view::npos) {
      // The shape check left exactly one point and otherwise only digits, so the length less one
      // is the digit count. Leading zeros count too: "0.50" has 3 digits and becomes DECIMAL(3, 2)
      // with the unscaled value 50.
      const std::size_t digits = text.size() - 1;
      if (digits <= 38) {
        UInt128 unscaled = 0;
        for (char c : text)
          if (c != '.') unscaled = unscaled * 10 + static_cast<unsigned>(c - '0');
        const auto scale = static_cast<std::int8_t>(text.size() - point - 1);
        const auto precision = static_cast<std::uint8_t>(digits);
        return ScalarValue::decimal128(negative ? -static_cast<Int128>(unscaled) : static_cast<Int128>(unscaled),
                                       precision, scale);
      }
    }
    return ScalarValue::float64(read_double(text, negative));
  }
  UInt128 v = 0;
  bool too_big = false;
  for (char c : text) {
    if (v >= kDecimal38Limit) {
      too_big = true;
      break;
    }
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (too_big || v >= kDecimal38Limit) return ScalarValue::float64(read_double(text, negative));
  constexpr UInt128 kInt64Max = static_cast<UInt128>(std::numeric_limits<std::int64_t>::max());
  if (!negative) {
    // 9223372036854775807 is still an Int64, and one more is a UInt64.
    if (v <= kInt64Max) return ScalarValue::int64(static_cast<std::int64_t>(v));
    if (v <= std::numeric_limits<std::uint64_t>::max()) return ScalarValue::uint64(static_cast<std::uint64_t>(v));
    return ScalarValue::decimal128(static_cast<Int128>(v), 38, 0);
  }
  // The lowest Int64 has a magnitude one above the highest, hence the + 1. Negating in UInt128
  // before narrowing avoids the signed overflow that -9223372036854775808 would cause if its
  // magnitude were narrowed first. Negative numbers skip UInt64 and go straight to a decimal.
  if (v <= kInt64Max + 1) return ScalarValue::int64(static_cast<std::int64_t>(UInt128(0) - v));
  return ScalarValue::decimal128(-static_cast<Int128>(v), 38, 0);
}

namespace {

// Each row scales one of the three fields and leaves the others at zero, so a unit adds to months,
// days or nanoseconds alone.
struct IntervalUnit {
  std::string_view names[4];
  double months;
  double days;
  double nanos;
};

constexpr double kNanosPerSecond = 1e9;
constexpr std::array kIntervalUnits = {
    IntervalUnit{{"year", "years", "y", "yr"}, 12, 0, 0},
    IntervalUnit{{"quarter", "quarters", "", ""}, 3, 0, 0},
    IntervalUnit{{"month", "months", "mon", "mons"}, 1, 0, 0},
    IntervalUnit{{"week", "weeks", "w", ""}, 0, 7, 0},
    IntervalUnit{{"day", "days", "d", ""}, 0, 1, 0},
    IntervalUnit{{"hour", "hours", "h", "hr"}, 0, 0, 3600 * kNanosPerSecond},
    IntervalUnit{{"minute", "minutes", "min", "mins"}, 0, 0, 60 * kNanosPerSecond},
    IntervalUnit{{"second", "seconds", "s", "sec"}, 0, 0, kNanosPerSecond},
    IntervalUnit{{"millisecond", "milliseconds", "ms", ""}, 0, 0, 1e6},
    IntervalUnit{{"microsecond", "microseconds", "us", ""}, 0, 0, 1e3},
    IntervalUnit{{"nanosecond", "nanoseconds", "ns", ""}, 0, 0, 1},
};

// Blank name slots are skipped. Otherwise an amount with no unit word and no default unit would
// match the first row that has a blank slot.
const IntervalUnit* find_unit(std::string_view word) {
  const std::string lower = base::ascii_lower(word);
  for (const IntervalUnit& u : kIntervalUnits)
    for (std::string_view n : u.names)
      if (!n.empty() && n == lower) return &u;
  return nullptr;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

ScalarValue interval_literal(std::string_view value, std::string_view unit) {
  double months = 0, days = 0, nanos = 0;
  std::size_t i = 0;
  bool any = false;
  const auto zero = [] { return ScalarValue::interval({}); };
  while (true) {
    while (i < value.size() && is_space(value[i])) ++i;
    if (i == value.size()) break;
    // An amount: an optional sign, digits and a point.
    const std::size_t start = i;
    if (value[i] == '+' || value[i] == '-') ++i;
    while (i < value.size() && (is_digit(value[i]) || value[i] == '.')) ++i;
    double amount = 0;
    // from_chars reads a minus sign but not a plus, so a leading plus is stepped over.
    const char* first = value.data() + start + (value[start] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, value.data() + i, amount);
    // The whole amount must be consumed: "1.2.3" stops at the second point, and a word with no
    // number before it has nothing to read. Either gives the zero interval.
    if (r.ec != std::errc() || r.ptr != value.data() + i) return zero();
    while (i < value.size() && is_space(value[i])) ++i;
    const std::size_t word = i;
    while (i < value.size() && !is_space(value[i]) && !is_digit(value[i]) && value[i] != '+' && value[i] != '-') ++i;
    // The word ends at a blank, digit or sign, so "2h30min" reads as two amounts. An amount with
    // no word takes the default unit.
    const IntervalUnit* u = find_unit(word < i ? value.substr(word, i - word) : unit);
    if (!u) return zero();
    months += amount * u->months;
    days += amount * u->days;
    nanos += amount * u->nanos;
    any = true;
  }
  if (!any) return zero();
  // Fractions move down a unit: a month counts 30 days, a day 24 hours.
  const double whole_months = std::trunc(months);
  // Months must go first, because their remainder can leave a fraction of a day: 0.25 months is
  // 7.5 days, which ends as 7 days and 12 hours. trunc rounds toward zero, so the remainder keeps
  // the sign, and -1.5 days is -1 day and -12 hours.
  days += (months - whole_months) * 30;
  const double whole_days = std::trunc(days);
  nanos += (days - whole_days) * 86400 * kNanosPerSecond;
  const auto fits = [](double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; };
  // The casts below are undefined for values out of range, so these limits must be tested first.
  // 9.2e18 lies just under the Int64 maximum.
  if (!fits(whole_months, 2147483647.0) || !fits(whole_days, 2147483647.0) || !fits(nanos, 9.2e18)) return zero();
  return ScalarValue::interval({static_cast<std::int32_t>(whole_months), static_cast<std::int32_t>(whole_days),
                                static_cast<std::int64_t>(std::llround(nanos))});
}

// An odd length or any other character gives no value, while an empty text gives an empty string.
// "0a1B" becomes the two bytes 10 and 27.
std::optional<std::string> bytes_from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

namespace {

constexpr TypeNameRow kSqlTypes[] = {
#define QL_SQL_TYPE(name, rule) {name, TypeRule::rule},
#include "engine/planner/types/sql_types.def"
#undef QL_SQL_TYPE
};

// Rebuilds the type as written for the error message, such as "DECIMAL(40, 2)". A scale without a
// precision is not shown.
std::string type_text(std::string_view name, std::optional<std::uint64_t> precision, std::optional<std::int64_t> scale) {
  std::string out(name);
  if (precision) {
    out += '(' + std::to_string(*precision);
    if (scale) out += ", " + std::to_string(*scale);
    out += ')';
  }
  return out;
}

}  // namespace

Result<DataType> sql_type(std::string_view name, std::optional<std::uint64_t> precision,
                          std::optional<std::int64_t> scale) {
  const TypeNameRow* row = find_type_name(kSqlTypes, base::ascii_upper(name));
  if (!row) return fail(PlanError::make(Msg::unsupported_type, type_text(name, precision, scale)));
  // Precision and scale matter only to decimals; for other rules they are dropped. A decimal
  // without a precision takes the type its rule gives.
  if (row->rule != TypeRule::Decimal || !precision) return type_of_rule(row->rule);
  const std::int64_t s = scale.value_or(0);
  // The range tests come before the narrowing casts. A scale may be negative but not exceed the
  // precision, so (5, 7) is refused and (5, -2) is accepted.
  if (*precision == 0 || *precision > 38 || s > static_cast<std::int64_t>(*precision) || s < -128)
    return fail(PlanError::make(Msg::unsupported_type, type_text(name, precision, scale)));
  return DataType::decimal128(static_cast<std::uint8_t>(*precision), static_cast<std::int8_t>(s));
}

}  // namespace quorlane::planner

/*
 * Turns doubles into positional decimal text and reads number texts back strictly: a parser
 * accepts the whole text or returns nothing. The whole-number readers strip a zero fraction and
 * hand the rest to the plain integer parsers, while the numeral comparison reduces both texts to
 * sign, digits and power instead of going through a double. Two saturating helpers clamp at the
 * int64 limits. The functions work on their arguments alone and share no state, so calls can come
 * in any order.
 */
#include "engine/data_parity/numbers.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace quorlane::data_parity {

// Takes the shortest round-trip digits in scientific form and moves the decimal point by the
// exponent. 1234.5 arrives as 1.2345e+03, which gives digits 12345 and point 4, so the point falls
// after the fourth digit. Negative zero keeps its sign and comes out as -0.
std::string format_double(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  // d.ddddde±XX: the significant digits and the decimal exponent of the first one.
  bool negative = !sci.empty() && sci[0] == '-';
  if (negative) sci.remove_prefix(1);
  std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  std::string_view exp_text = sci.substr(e + 1);
  bool exp_negative = !exp_text.empty() && exp_text[0] == '-';
  // from_chars takes no leading plus, so the sign is removed here and applied once the digits are
  // read.
  if (!exp_text.empty() && (exp_text[0] == '-' || exp_text[0] == '+')) exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  if (exp_negative) exponent = -exponent;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  const int point = exponent + 1;  // digits before the decimal point
  // 0.05 has digits 5 and exponent -2, so point is -1 and one zero goes between the decimal point
  // and the 5.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    // 1500 has digits 15 and point 4, so two zeros fill the places down to the units.
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

// Overflow shows up in ec, so 18446744073709551616, one past the largest value, gives nothing
// instead of a wrapped number. A lone plus is refused like an empty text.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<std::int64_t> parse_signed(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  // Read the magnitude unsigned so that the smallest value fits.
  std::uint64_t m = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), m);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  constexpr std::uint64_t kMaxPos = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (m > kMaxPos + 1) return std::nullopt;
    // The magnitude 9223372036854775808 has no positive int64 counterpart, so the minimum is
    // returned directly rather than by negation.
    if (m == kMaxPos + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(m);
  }
  if (m > kMaxPos) return std::nullopt;
  return static_cast<std::int64_t>(m);
}

namespace {

// "N" or "N.000": the integral part, or nothing.
std::optional<std::string_view> whole_part(std::string_view text) {
  // Text without a point passes through unchecked, because the integer parser that follows judges
  // it. "1000.0" gives "1000" and "12.5" gives nothing.
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return text;
  for (char c : text.substr(dot + 1))
    if (c != '0') return std::nullopt;
  return text.substr(0, dot);
}

// A numeral in engine form, reduced to what decides its value: the sign, the significant
// digits without leading or trailing zeros, and the power of ten of the first of them.
struct Numeral {
  bool negative = false;
  std::string digits;  // empty for zero
  std::int64_t power = 0;
  friend bool operator==(const Numeral&, const Numeral&) = default;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Walks the grammar from left to right with k; a character left over at the end refuses the text.
// A leading plus is refused as well.
std::optional<Numeral> read_numeral(std::string_view t) {
  Numeral n;
  std::size_t k = 0;
  if (k < t.size() && t[k] == '-') n.negative = true, ++k;
  std::size_t whole_start = k;
  while (k < t.size() && is_digit(t[k])) ++k;
  std::string_view whole = t.substr(whole_start, k - whole_start);
  if (whole.empty() || (whole.size() > 1 && whole[0] == '0')) return std::nullopt;
  std::string_view fraction;
  if (k < t.size() && t[k] == '.') {
    std::size_t f = ++k;
    while (k < t.size() && is_digit(t[k])) ++k;
    fraction = t.substr(f, k - f);
    if (fraction.empty()) return std::nullopt;
  }
  std::int64_t exponent = 0;
  if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
    ++k;
    bool minus = false;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) minus = t[k++] == '-';
    std::size_t e = k;
    while (k < t.size() && is_digit(t[k])) ++k;
    // Beyond 18 digits the exponent says nothing an engine would write.
    if (k == e || k - e > 18) return std::nullopt;
    // At most 18 digits stay below the int64 limit, so this loop cannot overflow.
    for (std::size_t i = e; i < k; ++i) exponent = exponent * 10 + (t[i] - '0');
    if (minus) exponent = -exponent;
  }
  if (k != t.size()) return std::nullopt;
  std::string all = std::string(whole) + std::string(fraction);
  std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) return Numeral{};  // every zero is the same, whatever its sign
  std::size_t last = all.find_last_not_of('0');
  n.digits = all.substr(first, last - first + 1);
  // For 0.05 the joined digits are 005 and first is 2, so the power is 1 - 1 - 2 = -2, the same as
  // 5e-2 gives.
  n.power = static_cast<std::int64_t>(whole.size()) - 1 - static_cast<std::int64_t>(first) + exponent;
  return n;
}

}  // namespace

std::optional<std::uint64_t> parse_whole_unsigned(std::string_view text) {
  auto whole = whole_part(text);
  return whole ? parse_unsigned(*whole) : std::nullopt;
}

std::optional<std::int64_t> parse_whole_signed(std::string_view text) {
  auto whole = whole_part(text);
  return whole ? parse_signed(*whole) : std::nullopt;
}

// A text that is no numeral equals nothing, not even itself, so 007 against 007 is false.
// Comparing digits keeps values apart that a double would merge, such as 9007199254740993 and
// 9007199254740992.
bool same_numeral_value(std::string_view a, std::string_view b) {
  auto x = read_numeral(a);
  if (!x) return false;
  auto y = read_numeral(b);
  return y && *x == *y;
}

// The sign comes off first because from_chars refuses a plus, and it is put back at the end; for
// nan it is dropped. The grammar is checked by hand before the conversion, so forms that
// from_chars would take by itself, such as "nan(1)", do not get through.
std::optional<double> parse_double(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return std::nullopt;
  auto lower_equals = [&](std::string_view word) {
    if (body.size() != word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
      char c = body[k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[k]) return false;
    }
    return true;
  };
  if (lower_equals("inf") || lower_equals("infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (lower_equals("nan")) return std::numeric_limits<double>::quiet_NaN();
  // Digits with an optional fraction ("1.", ".5") and an optional exponent.
  std::size_t k = 0, int_digits = 0, frac_digits = 0;
  while (k < body.size() && body[k] >= '0' && body[k] <= '9') ++k, ++int_digits;
  if (k < body.size() && body[k] == '.') {
    ++k;
    while (k < body.size() && body[k] >= '0' && body[k] <= '9') ++k, ++frac_digits;
  }
  // A point alone has no digit on either side and is no number.
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (k < body.size() && (body[k] == 'e' || body[k] == 'E')) {
    ++k;
    if (k < body.size() && (body[k] == '+' || body[k] == '-')) ++k;
    std::size_t exp_digits = 0;
    while (k < body.size() && body[k] >= '0' && body[k] <= '9') ++k, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (k != body.size()) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  if (r.ptr != body.data() + body.size()) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    // Too large reads as infinity, too small as zero.
    bool tiny = true;
    for (char c : body.substr(0, body.find_first_of("eE")))
      if (c >= '1' && c <= '9') {
        std::size_t epos = body.find_first_of("eE");
        tiny = epos != std::string_view::npos && body.find('-', epos) != std::string_view::npos;
        break;
      }
    v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

std::int64_t saturating_i64(double value) {
  if (std::isnan(value)) return 0;
  // As a double this literal rounds to 2^63, the first value that no longer fits, so the test
  // needs >=. Casting such a value would be undefined behaviour.
  if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out;
  // A sum overflows only when both addends have the same sign, so the sign of b alone tells which
  // end was passed.
  if (__builtin_add_overflow(a, b, &out))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return out;
}

}  // namespace quorlane::data_parity

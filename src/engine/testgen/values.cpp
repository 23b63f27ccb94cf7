/*
 * Turns a column's declared type into bounds, turns the literals of a query into values, and
 * decides whether a value fits the bounds and how two values order. column_type reads the schema's
 * type text and fills a ColumnType from it and from the dialect's row of limits; fits then tests a
 * Value against that result, while literal_value supplies the values a query itself names. Integer
 * ranges stay decimal text, so even 32-byte limits are checked digit by digit without overflow.
 * Temporal texts go through one parser into Moment, whose fields compare in order. An empty
 * optional from the readers and comparers means "cannot tell", and callers must not take it for
 * equal or false.
 */
#include "engine/testgen/values.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "engine/gsp/printer.hpp"

namespace quorlane::testgen {

namespace {

// One dialect's row. The rows are filled by position, so the order of these members has to match
// the order of the values in the QL_TYPE_LIMITS macro below.
struct Limits {
  SqlDialect dialect;
  bool tinyint_unsigned, sizes_enforced;
  std::uint32_t decimal_precision, decimal_scale;
  std::string_view timestamp_earliest, timestamp_latest;
  bool float_is_single, real_is_single;
  std::uint32_t timestamp_fraction, datetime_fraction, time_fraction, fraction_max;
  bool literal_keeps_digits;
};

// Each QL_TYPE_LIMITS entry of dialects.def expands to one row here. A new limit needs a member in
// Limits, a macro parameter and a value in each entry, all at the same position.
constexpr Limits kLimits[] = {
#define QL_TYPE_LIMITS(d, tinyint_unsigned, sizes_enforced, precision, scale, earliest, latest, float_single, \
                       real_single, timestamp_fraction, datetime_fraction, time_fraction, fraction_max,     \
                       literal_keeps_digits)                                                                \
  {SqlDialect::d,   tinyint_unsigned,   sizes_enforced,     precision,     scale, earliest, latest,        \
   float_single,    real_single,        timestamp_fraction, datetime_fraction, time_fraction, fraction_max, \
   literal_keeps_digits},
#include "engine/testgen/dialects.def"
#undef QL_TYPE_LIMITS
};

const Limits& limits(SqlDialect d) {
  for (const Limits& l : kLimits)
    if (l.dialect == d) return l;
  return kLimits[0];
}

// The largest value of a signed and of an unsigned integer of so many bytes.
struct Width {
  // The limits are text because the 16 and 32 byte ones fit no built-in integer; compare_decimals
  // reads them as they are.
  std::size_t bytes;
  std::string_view signed_max, signed_min, unsigned_max;
};
constexpr Width kWidths[] = {
    {1, "127", "-128", "255"},
    {2, "32767", "-32768", "65535"},
    {3, "8388607", "-8388608", "16777215"},
    {4, "2147483647", "-2147483648", "4294967295"},
    {8, "9223372036854775807", "-9223372036854775808", "18446744073709551615"},
    {16, "170141183460469231731687303715884105727", "-170141183460469231731687303715884105728",
     "340282366920938463463374607431768211455"},
    {32, "57896044618658097711785492504343953926634992332820282019728792003956564819967",
     "-57896044618658097711785492504343953926634992332820282019728792003956564819968",
     "115792089237316195423570985008687907853269984665640564039457584007913129639935"},
};

using K = gsp::TypeKind;

std::string upper(std::string_view s) { return base::ascii_upper(s); }

// The i-th modifier as a number, if the whole of it is digits: "10" gives 10, while "max", "-1",
// an empty text or one past 32 bits gives nothing and leaves the caller to its default.
std::optional<std::uint32_t> modifier_number(const gsp::DataType& t, std::size_t i) {
  if (i >= t.modifiers.size()) return std::nullopt;
  std::string_view m = base::trim_white_space(t.modifiers[i]);
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(m.data(), m.data() + m.size(), v);
  if (ec != std::errc() || end != m.data() + m.size()) return std::nullopt;
  return v;
}

// A text without the blanks that end it.
std::string_view trim_end(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // Only the space counts as a blank here; a tab or line break at the end stays part of the text.
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Counts code points, not bytes, so "é" is one. decode_utf8 moves i forward itself, which is why
// the loop only steps n.
std::size_t characters(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) base::decode_utf8(s, i);
  return n;
}
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// Reads n digits at `from`. `ok` is only ever cleared, never set, so a caller can start it at
// true, read several fields and test it once; until then the returned number may be meaningless.
int read_int(std::string_view s, std::size_t from, std::size_t n, bool& ok) {
  int v = 0;
  if (from + n > s.size()) {
    ok = false;
    return 0;
  }
  for (std::size_t i = from; i < from + n; ++i) {
    if (!is_digit(s[i])) ok = false;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

}  // namespace

// Doubles each quote in the SQL text and leaves the content as it was: it's becomes 'it''s' in sql
// but stays it's in content, which is what fits measures and compare reads.
Value Value::string(std::string content) {
  std::string sql = "'";
  for (char c : content) {
    sql += c;
    if (c == '\'') sql += c;
  }
  sql += "'";
  return {Kind::String, std::move(sql), std::move(content), false};
}

// Fills the result in steps and returns early where nothing more is known. A missing column stays
// unknown and nullable, so fits takes any value for it; a column whose type cannot be read is
// known with class Other, so fits takes only NULL, if nullable, and the query's own literals.
ColumnType column_type(const schema::ColumnDef* def, SqlDialect dialect) {
  ColumnType t;
  if (!def) return t;
  t.known = true;
  t.nullable = def->nullable;
  t.text = def->type;
  const Limits& lim = limits(dialect);
  const schema::TypeReading reading = schema::read_type(def->type, dialect);
  if (!reading.parsed) return t;
  const gsp::DataType& d = *reading.parsed;
  const bool named = !reading.name.empty();
  // The digits of a second kept: as written, within what the dialect keeps at most.
  auto fraction_of = [&](std::uint32_t by_default, std::optional<std::uint64_t> written) {
    // Without enforced sizes both fraction fields stay empty, which stands for all digits kept.
    if (!lim.sizes_enforced) return;
    // The minimum is taken in 64 bits before the cast, so a huge written precision is capped
    // instead of wrapping. With a cap of 6, a written 9 gives 6 and a written 3 stays 3.
    t.fraction = written ? static_cast<std::uint32_t>(std::min<std::uint64_t>(*written, lim.fraction_max)) : by_default;
    // The digits of a literal the column is compared with that are known to count.
    t.literal_fraction = lim.literal_keeps_digits ? std::max(*t.fraction, lim.fraction_max) : *t.fraction;
  };
  switch (reading.cls) {
    case schema::TypeClass::Integer: {
      // The reading brings its own range, so the byte widths are not consulted. Without enforced
      // sizes the class becomes Other, and fits then accepts only literals of the query.
      if (!reading.min.empty()) {
        t.min = std::string(reading.min);
        t.max = std::string(reading.max);
        t.label = reading.name;
        t.cls = lim.sizes_enforced ? TypeClass::Integer : TypeClass::Other;
        return t;
      }
      std::size_t bytes = reading.integer_bytes;
      // Unsigned may come from the reading, from the parsed type, or from a dialect whose TINYINT
      // has no sign.
      bool is_unsigned = reading.integer_unsigned || d.is_unsigned || (d.kind == K::TinyInt && lim.tinyint_unsigned);
      // Without sizes enforced, any integer column holds a 64-bit integer.
      if (!lim.sizes_enforced) {
        bytes = 8;
        is_unsigned = false;
      }
      // A width outside the table leaves min and max empty. compare_decimals cannot read an empty
      // text, so fits then refuses each number for the column.
      for (const Width& w : kWidths)
        if (w.bytes == bytes) {
          t.min = is_unsigned ? "0" : std::string(w.signed_min);
          t.max = std::string(is_unsigned ? w.unsigned_max : w.signed_max);
        }
      // The label is printed from a copy without display length and zero fill, since neither
      // changes the range: INT(11) is shown without its 11.
      gsp::DataType shown = d;
      shown.length.reset();
      shown.zerofill = false;
      t.label = named ? reading.name : gsp::to_sql(shown);
      t.cls = TypeClass::Integer;
      return t;
    }
    case schema::TypeClass::Decimal:
      t.cls = TypeClass::Decimal;
      // For a named type the precision and scale are its first two modifiers: (10, 2) gives 10 and
      // 2, and with none written it gets 38 and 0.
      if (named) {
        t.precision = modifier_number(d, 0).value_or(38);
        t.scale = modifier_number(d, 1).value_or(0);
      } else if (d.kind == K::BigNumeric || d.kind == K::BigDecimal) {
        return t;
      } else if (d.precision) {
        t.precision = static_cast<std::uint32_t>(*d.precision);
        t.scale = static_cast<std::uint32_t>(d.scale.value_or(0));
      } else if (lim.decimal_precision) {
        // A default precision of 0 in the dialect's row means there is no default, and the column
        // stays unbounded.
        t.precision = lim.decimal_precision;
        t.scale = lim.decimal_scale;
      }
      // Clearing the precision is enough to lift the bound, because fits looks at the scale only
      // when a precision is set.
      if (!lim.sizes_enforced) t.precision.reset();
      return t;
    case schema::TypeClass::Float:
      t.cls = TypeClass::Float;
      // A FLOAT with a written precision goes by that number alone: FLOAT(24) is single, FLOAT(25)
      // is not. The dialect's choice counts only for a bare FLOAT and for REAL.
      t.single_precision = d.kind == K::Float4 || d.kind == K::Float32 || (d.kind == K::Real && lim.real_is_single) ||
                           (d.kind == K::Float && lim.float_is_single && (!d.precision || *d.precision <= 24)) ||
                           (d.kind == K::Float && d.precision && *d.precision <= 24);
      return t;
    case schema::TypeClass::String:
      t.cls = TypeClass::String;
      switch (d.kind) {
        case K::Character: case K::Char: case K::Nchar:
          t.fixed = true;
          // A fixed string without a written length holds one character, so CHAR is CHAR(1); a
          // length written as the maximum counts as unbounded.
          t.length = d.length_max ? std::nullopt : std::optional<std::uint64_t>(d.length.value_or(1));
          break;
        case K::CharacterVarying: case K::CharVarying: case K::Varchar: case K::Nvarchar:
          if (d.length && !d.length_max) t.length = *d.length;
          break;
        case K::TinyText: t.length = 255; break;
        default:
          if (d.length) t.length = *d.length;
          break;
      }
      if (!lim.sizes_enforced) t.length.reset();
      return t;
    case schema::TypeClass::Boolean: t.cls = TypeClass::Boolean; return t;
    case schema::TypeClass::Date: t.cls = TypeClass::Date; return t;
    case schema::TypeClass::Timestamp:
      t.cls = TypeClass::Timestamp;
      if (named) {
        // A written precision that is not a plain number falls back to the fraction the reading
        // gives for the type.
        const auto written = reading.precision_written ? modifier_number(d, 0) : std::nullopt;
        fraction_of(static_cast<std::uint32_t>(reading.fraction),
                    written ? std::optional<std::uint64_t>(*written) : std::nullopt);
        return t;
      }
      // Only the TIMESTAMP kind takes the dialect's range; for the other kinds both bounds stay
      // empty and fits skips them.
      if (d.kind == K::Timestamp) {
        t.earliest = std::string(lim.timestamp_earliest);
        t.latest = std::string(lim.timestamp_latest);
      }
      fraction_of(d.kind == K::Datetime ? lim.datetime_fraction : lim.timestamp_fraction, d.precision);
      return t;
    case schema::TypeClass::Time:
      t.cls = TypeClass::Time;
      fraction_of(lim.time_fraction, d.precision);
      return t;
    case schema::TypeClass::Other: return t;
  }
  return t;
}

// Each value returned is marked from_query, which lets fits accept it in places where a made-up
// value of the same kind would be refused.
std::optional<Value> literal_value(const gsp::Expr& e) {
  if (const auto* v = e.as<gsp::Value>()) {
    Value out;
    out.from_query = true;
    out.sql = v->text;
    switch (v->kind) {
      case gsp::ValueKind::Number: out.kind = Value::Kind::Number; out.content = v->text; return out;
      case gsp::ValueKind::String:
        out.kind = Value::Kind::String;
        out.content = v->unquoted();
        // A string the dialect writes in double quotes is proposed in single ones, which every
        // dialect reads as a string.
        if (!v->text.empty() && v->text.front() == '"' && out.content.find('\\') == std::string::npos)
          out.sql = Value::string(out.content).sql;
        return out;
      case gsp::ValueKind::Boolean:
        out.kind = Value::Kind::Boolean;
        // Upper case is needed because compare tells the two apart by testing for exactly "FALSE".
        out.content = upper(v->text);
        return out;
      case gsp::ValueKind::Null: out.kind = Value::Kind::Null; out.sql = "NULL"; return out;
      default: return std::nullopt;
    }
  }
  if (const auto* u = e.as<gsp::UnaryOp>()) {
    if (!u->expr || (u->op != gsp::UnaryOperator::Minus && u->op != gsp::UnaryOperator::Plus)) return std::nullopt;
    const auto* v = u->expr->as<gsp::Value>();
    // A number that already carries a sign is turned down, since a second one in front would give
    // a content such as "--5", which is no decimal.
    if (!v || v->kind != gsp::ValueKind::Number || v->text.empty() || v->text[0] == '-' || v->text[0] == '+')
      return std::nullopt;
    Value out = Value::number((u->op == gsp::UnaryOperator::Minus ? "-" : "") + v->text);
    // The content is the sign joined to the digits, as in "-5", while the SQL text is the
    // expression as the printer writes it.
    out.sql = gsp::to_sql(e);
    out.from_query = true;
    return out;
  }
  if (const auto* ts = e.as<gsp::TypedString>()) {
    Value out;
    out.kind = Value::Kind::String;
    // The content drops the type word and the quotes, so DATE '2024-02-29' compares as 2024-02-29,
    // while sql keeps the whole literal.
    out.content = ts->value.unquoted();
    out.sql = gsp::to_sql(e);
    out.from_query = true;
    return out;
  }
  return std::nullopt;
}

// One point and at least one digit are enough: "5.", ".5" and "-3" pass, while "", "." and "1e5"
// do not.
bool is_plain_decimal(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool digit = false, point = false;
  for (char c : s) {
    if (is_digit(c)) {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

// Expects a plain decimal and does not check for one. Zeros that carry no value are left out:
// "007.50" gives 1 and 1, and "0.05" gives 0 and 2, as the zero after the point still takes a
// place.
std::pair<std::size_t, std::size_t> decimal_digits(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  const auto dot = s.find('.');
  std::string_view whole = s.substr(0, dot), frac = dot == s.npos ? std::string_view() : s.substr(dot + 1);
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
  return {whole.size(), frac.size()};
}

std::optional<int> compare_decimals(std::string_view a, std::string_view b) {
  if (!is_plain_decimal(a) || !is_plain_decimal(b)) return std::nullopt;
  // Splits a text into sign, whole digits and fraction digits with the padding zeros removed, so
  // that 1, +01 and 1.00 give the same three parts.
  auto parts = [](std::string_view s) {
    bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    const auto dot = s.find('.');
    std::string_view whole = s.substr(0, dot), frac = dot == s.npos ? std::string_view() : s.substr(dot + 1);
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
    if (whole.empty() && frac.empty()) negative = false;  // -0 is 0
    return std::tuple{negative, std::string(whole), std::string(frac)};
  };
  const auto [na, wa, fa] = parts(a);
  const auto [nb, wb, fb] = parts(b);
  if (na != nb) return na ? -1 : 1;
  int magnitude = 0;
  // With leading zeros gone, the longer whole part is the larger number. At equal length the order
  // of the texts is the order of the numbers.
  if (wa.size() != wb.size()) {
    magnitude = wa.size() < wb.size() ? -1 : 1;
  } else if (int c = wa.compare(wb); c != 0) {
    magnitude = c < 0 ? -1 : 1;
  } else {
    // Fractions are padded to one length before they are compared: for 1.5 and 1.25, "50" against
    // "25" gives 1.
    const std::size_t n = std::max(fa.size(), fb.size());
    const std::string pa = fa + std::string(n - fa.size(), '0'), pb = fb + std::string(n - fb.size(), '0');
    const int order = pa.compare(pb);
    magnitude = order < 0 ? -1 : order > 0 ? 1 : 0;
  }
  // Among negative numbers the larger magnitude is the smaller value: for -2 and -1 the magnitude
  // is 1 and the result -1.
  return na ? -magnitude : magnitude;
}

namespace {

// 'HH:MM:SS[.f]' from `from` into the moment's time fields; whether it reads so.
bool read_time(std::string_view s, std::size_t from, Moment& m) {
  bool ok = true;
  // The length test comes first, so the fixed positions read below exist. On a false return the
  // moment may be partly filled, and callers drop it.
  if (s.size() < from + 8 || s[from + 2] != ':' || s[from + 5] != ':') return false;
  m.has_time = true;
  m.hour = read_int(s, from, 2, ok);
  m.minute = read_int(s, from + 3, 2, ok);
  m.second = read_int(s, from + 6, 2, ok);
  if (s.size() > from + 8) {
    // A point must be followed by at least one digit; "10:20:30." is refused.
    if (s[from + 8] != '.' || s.size() == from + 9) return false;
    for (std::size_t i = from + 9; i < s.size(); ++i)
      if (!is_digit(s[i])) return false;
    // Without trailing zeros, .50 and .5 are the same moment, and comparing the digits as text
    // gives their numeric order: "25" sorts before "5", as 0.25 is less than 0.5.
    std::string_view f = s.substr(from + 9);
    while (!f.empty() && f.back() == '0') f.remove_suffix(1);
    m.fraction = std::string(f);
  }
  return ok && m.hour <= 23 && m.minute <= 59 && m.second <= 59;
}

}  // namespace

std::optional<Moment> parse_time_of_day(std::string_view s) {
  s = base::trim_white_space(s);
  Moment m;
  if (!read_time(s, 0, m)) return std::nullopt;
  return m;
}

bool is_temporal(TypeClass cls) {
  return cls == TypeClass::Date || cls == TypeClass::Timestamp || cls == TypeClass::Time;
}

// has_time takes part in Moment's comparison. Unless it is set on both sides, 2024-01-01 and
// 2024-01-01 00:00:00 would come out as different moments.
std::optional<Moment> moment_of(const Value& v, TypeClass cls) {
  if (v.kind != Value::Kind::String) return std::nullopt;
  auto m = cls == TypeClass::Time ? parse_time_of_day(v.content) : parse_moment(v.content);
  // A date is its midnight wherever it meets a timestamp.
  if (m) m->has_time = true;
  return m;
}

std::optional<Moment> parse_moment(std::string_view s) {
  s = base::trim_white_space(s);
  Moment m;
  bool ok = true;
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  m.year = read_int(s, 0, 4, ok);
  m.month = read_int(s, 5, 2, ok);
  m.day = read_int(s, 8, 2, ok);
  // A date may stand alone, which leaves has_time false. Anything after it must be a space or T
  // and then a full time; a zone suffix is refused.
  if (s.size() > 10 && ((s[10] != ' ' && s[10] != 'T') || !read_time(s, 11, m))) return std::nullopt;
  // February has 29 here so that the day passes the table; the leap year test below then turns it
  // down for years such as 2023 or 1900.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month's range is tested before the table is indexed with it, so this order has to stay.
  if (!ok || m.month < 1 || m.month > 12 || m.day < 1 || m.day > kDays[m.month - 1] || m.hour > 23 ||
      m.minute > 59 || m.second > 59)
    return std::nullopt;
  const bool leap = (m.year % 4 == 0 && m.year % 100 != 0) || m.year % 400 == 0;
  if (m.month == 2 && m.day == 29 && !leap) return std::nullopt;
  return m;
}

// NULL is settled by nullability alone, before the type is looked at.
bool fits(const ColumnType& t, const Value& v) {
  if (v.kind == Value::Kind::Null) return t.nullable;
  if (!t.known) return true;
  switch (t.cls) {
    case TypeClass::Integer: {
      if (v.kind != Value::Kind::Number || !is_plain_decimal(v.content)) return false;
      // Zeros after the point do not count, so 5.0 fits an integer column and 5.5 does not.
      if (decimal_digits(v.content).second != 0) return false;
      const auto lo = compare_decimals(v.content, t.min), hi = compare_decimals(v.content, t.max);
      return lo && hi && *lo >= 0 && *hi <= 0;
    }
    case TypeClass::Decimal: {
      if (v.kind != Value::Kind::Number || !is_plain_decimal(v.content)) return false;
      if (!t.precision) return true;
      const auto [whole, frac] = decimal_digits(v.content);
      // The scale's places are reserved even if the value uses fewer. For DECIMAL(5,2), 999.99
      // fits with 3 + 2 digits, while 1000 needs 4 + 2 and 1.005 has three digits after the point.
      return frac <= t.scale && whole + t.scale <= *t.precision;
    }
    case TypeClass::Float: {
      if (v.kind != Value::Kind::Number) return false;
      if (!t.single_precision) return true;
      // A 4-byte float holds the value only where it is one exactly: 0.1 is stored as
      // 0.100000001490116..., which no longer equals the literal an engine compares it with.
      if (!is_plain_decimal(v.content)) return false;
      const auto [whole, frac] = decimal_digits(v.content);
      if (whole + frac > 7) return false;
      // from_chars accepts a leading minus but no plus, so the plus is removed first.
      std::string_view text = v.content;
      if (!text.empty() && text.front() == '+') text.remove_prefix(1);
      double d = 0;
      if (std::from_chars(text.data(), text.data() + text.size(), d).ec != std::errc()) return false;
      // The value has to survive the trip through a float unchanged: 0.5 does, 0.1 does not.
      return static_cast<double>(static_cast<float>(d)) == d;
    }
    case TypeClass::String:
      // A literal of another kind is let through only if the query itself compares the column with
      // it.
      if (v.kind != Value::Kind::String) return v.from_query;
      return !t.length || characters(v.content) <= *t.length;
    case TypeClass::Boolean: return v.kind == Value::Kind::Boolean || v.from_query;
    case TypeClass::Time:
    case TypeClass::Date:
    case TypeClass::Timestamp: {
      if (v.kind != Value::Kind::String) return v.from_query;
      // The parser has already dropped trailing zeros from the fraction, so .120 counts as two
      // digits against what the column keeps.
      const auto m = t.cls == TypeClass::Time ? parse_time_of_day(v.content) : parse_moment(v.content);
      if (!m) return false;
      // More digits of a second than the column keeps are rounded or cut away without a word.
      if (t.fraction && m->fraction.size() > *t.fraction) return false;
      if (t.cls == TypeClass::Time) return true;
      // A date column accepts a time part only at exact midnight, where nothing would be cut off.
      if (t.cls == TypeClass::Date && m->has_time && (m->hour || m->minute || m->second || !m->fraction.empty()))
        return false;
      // The dialect's bounds must be texts parse_moment can read, because the results are
      // dereferenced without a test.
      if (!t.earliest.empty() && *m < *parse_moment(t.earliest)) return false;
      if (!t.latest.empty() && *m > *parse_moment(t.latest)) return false;
      return true;
    }
    case TypeClass::Other: return v.from_query;
  }
  return false;
}

std::optional<int> compare(const Value& a, const Value& b, TypeClass cls) {
  using VK = Value::Kind;
  if (a.kind == VK::Null || b.kind == VK::Null) return std::nullopt;
  if (a.kind == VK::Number && b.kind == VK::Number) {
    // Plain decimals are compared exactly. Only when one of the two is written otherwise, as in
    // 1e3, are both read as doubles, and then 1e3 equals 1000.
    if (auto c = compare_decimals(a.content, b.content)) return c;
    char* end_a = nullptr;
    char* end_b = nullptr;
    const double x = std::strtod(a.content.c_str(), &end_a), y = std::strtod(b.content.c_str(), &end_b);
    // Both texts must be read to their end; a number with anything left over gives no answer.
    if (*end_a || *end_b || a.content.empty() || b.content.empty()) return std::nullopt;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.kind == VK::Boolean && b.kind == VK::Boolean)
    return a.content == b.content ? 0 : a.content == "FALSE" ? -1 : 1;
  // Values of different kinds, such as 5 and '5', depend on the engine's conversions and are left
  // undecided.
  if (a.kind != VK::String || b.kind != VK::String) return std::nullopt;
  if (is_temporal(cls)) {
    const auto x = moment_of(a, cls), y = moment_of(b, cls);
    if (!x || !y) return std::nullopt;
    // A date meets a time of day as the date itself in some engines, as its midnight in others.
    auto midnight = [](const Moment& m) { return !m.hour && !m.minute && !m.second && m.fraction.empty(); };
    if (cls == TypeClass::Date && (!midnight(*x) || !midnight(*y))) return std::nullopt;
    return *x < *y ? -1 : *x > *y ? 1 : 0;
  }
  if (cls != TypeClass::String && cls != TypeClass::Other) return std::nullopt;
  const std::string_view x = a.content, y = b.content;
  if (x == y) return 0;
  // Collations may ignore trailing blanks, letter case and accents, and order other characters
  // as they like: only a difference that none of them can undo decides.
  if (trim_end(x) == trim_end(y)) return std::nullopt;
  // Finds the first differing byte, which alone decides the order when neither text is the
  // beginning of the other.
  std::size_t i = 0;
  while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
  if (i == x.size() || i == y.size()) {
    const std::string_view rest = i == x.size() ? y.substr(i) : x.substr(i);
    if (trim_end(rest).empty()) return std::nullopt;
    // The text that ends first sorts first: 'ab' comes before 'abc'.
    return i == x.size() ? -1 : 1;
  }
  const char p = x[i], q = y[i];
  // Only two lower-case letters, two upper-case letters or two digits have an order to rely on:
  // 'apple' against 'banana' gives -1, 'apple' against 'Banana' nothing. Bytes outside ASCII
  // belong to no class and give nothing either.
  const bool same_class = (is_lower(p) && is_lower(q)) || (is_upper(p) && is_upper(q)) || (is_digit(p) && is_digit(q));
  if (!same_class) return std::nullopt;
  return p < q ? -1 : 1;
}

}  // namespace quorlane::testgen

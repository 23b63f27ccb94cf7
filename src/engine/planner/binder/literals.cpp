// Whether a string constant reads as the type it was given: a dialect whose engine resolves a
// bare literal from its context reads the text there and then, and refuses one it cannot read
// (`id = 'abc'`, DATE '2024-02-30', CAST('x' AS INT)).
#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

#include "base/ascii.hpp"
#include "engine/planner/binder/binder_impl.hpp"
#include "engine/planner/types/literal.hpp"
#include "engine/planner/types/shown_type.hpp"

namespace quorlane::planner::bind {

namespace {

__extension__ typedef unsigned __int128 Wide;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
  return t;
}

bool reads_as_decimal(std::string_view t, const TextForms& forms);
bool reads_as_float(std::string_view t, const TextForms& forms);

// An optional sign and digits, within the integer type's range; an engine that reads any number
// as an integer rounds it (and reads digits grouped by '_' and hexadecimal).
bool reads_as_integer(std::string_view t, const DataType& type, const TextForms& forms) {
  t = trimmed(t);
  if (forms.integer_as_number) {
    std::string plain;
    for (char c : t)
      if (c != '_') plain.push_back(c);
    const std::string_view p = plain;
    const bool hex = p.size() > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (hex || p.find_first_of(".eE") != std::string_view::npos)
      return hex ? reads_as_float(p, TextForms{}) : reads_as_decimal(p, TextForms{});
    return reads_as_integer(p, type, TextForms{});
  }
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return false;
  Wide v = 0;
  for (char c : t) {
    if (!is_digit(c)) return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > (Wide(1) << 64)) return false;  // past every integer type
  }
  const int bits = type.integer_bits();
  const Wide one = 1;
  if (type.is_unsigned_integer()) return (!negative || v == 0) && v < (one << bits);
  return negative ? v <= (one << (bits - 1)) : v < (one << (bits - 1));
}

bool special_number(std::string_view t) {
  std::string w = base::ascii_lower(t);
  if (!w.empty() && (w.front() == '+' || w.front() == '-')) w.erase(0, 1);
  return w == "nan" || w == "infinity" || w == "inf";
}

// A float as the C library reads one (hexadecimal, inf and nan too), within a double's range.
bool reads_as_float(std::string_view t, const TextForms& forms) {
  const std::string text(trimmed(t));
  if (text.empty()) return false;
  if (!forms.c_floats && text.find_first_of("xX") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  (void)std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && (errno != ERANGE || !forms.c_floats);
}

// digits [. digits] [e [+-] digits] with a sign, digits on at least one side of the point.
bool reads_as_decimal(std::string_view t, const TextForms& forms) {
  t = trimmed(t);
  if (special_number(t)) return forms.decimal_specials;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  bool fractional = false;
  return well_formed(t, fractional);
}

// A unique prefix of true, false, yes, no, on, off (on and off need two letters), 1 or 0; or,
// without prefixes, whole words and their first letters.
bool reads_as_boolean(std::string_view t, const TextForms& forms) {
  const std::string w = base::ascii_lower(forms.boolean_prefixes ? trimmed(t) : t);
  if (w.empty()) return false;
  if (w == "1" || w == "0") return true;
  if (!forms.boolean_prefixes) {
    for (std::string_view word : {"true", "false", "yes", "no", "t", "f", "y", "n"})
      if (w == word) return true;
    return false;
  }
  for (std::string_view word : {"true", "false", "yes", "no", "on", "off"}) {
    const std::size_t least = word[0] == 'o' ? 2 : 1;
    if (w.size() >= least && w.size() <= word.size() && word.substr(0, w.size()) == w) return true;
  }
  return false;
}

bool leap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Reads n digits at t[i], none when they are not there.
bool digits_at(std::string_view t, std::size_t& i, std::size_t least, std::size_t most, long& out) {
  std::size_t n = 0;
  out = 0;
  while (i < t.size() && is_digit(t[i]) && n < most) out = out * 10 + (t[i++] - '0'), ++n;
  return n >= least;
}

bool valid_day(long year, long month, long day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return false;
  const long last = kDays[month - 1] + (month == 2 && leap(year) ? 1 : 0);
  return day >= 1 && day <= last;
}

bool named_moment(std::string_view w, NamedMoments moments) {
  for (std::string_view word : {"epoch", "infinity", "-infinity", "+infinity"})
    if (w == word) return moments != NamedMoments::None;
  for (std::string_view word : {"now", "today", "tomorrow", "yesterday", "allballs"})
    if (w == word) return moments == NamedMoments::All;
  return false;
}

// hours[:minutes[:seconds[.fraction]]] at t[i], the hours within `max_hours` (24 only on the
// hour). What follows (a zone, AM or PM) is taken as read.
bool time_of_day_at(std::string_view t, std::size_t& i, const TextForms& forms, bool of_date) {
  long hour = 0, minute = 0, second = 0;
  if (!digits_at(t, i, 1, 3, hour)) return true;
  if (i < t.size() && t[i] == ':') {
    ++i;
    if (!digits_at(t, i, 2, 2, minute)) return false;
    if (i < t.size() && t[i] == ':') {
      ++i;
      if (!digits_at(t, i, 2, 2, second)) return false;
    }
  } else if (!forms.hour_only) {
    return false;
  }
  if (minute > 59 || second > 60) return false;
  if (!of_date && forms.max_hours > 24) return hour <= forms.max_hours;
  return hour < 24 || (hour == 24 && (of_date ? forms.end_of_day : true) && minute == 0 && second == 0);
}

// The ISO date (year-month-day, with an optional time of day) is checked, and so are texts of
// digits alone and texts with no digit, which read only as a named moment; an engine that reads
// dates many ways takes the other forms as read.
bool reads_as_date(std::string_view t, const TextForms& forms, TypeFamily family) {
  t = trimmed(t);
  const std::string w = base::ascii_lower(t);
  bool any_digit = false, only_digits = !t.empty();
  for (char c : t) any_digit = any_digit || is_digit(c), only_digits = only_digits && is_digit(c);
  if (!any_digit) return named_moment(w, forms.moments);
  if (only_digits) {
    // year, month and day run together: YYYYMMDD or YYMMDD; longer runs carry a time of day.
    if (!forms.compact_dates) return false;
    const auto n = [&](std::size_t at, std::size_t len) { return std::stol(std::string(t.substr(at, len))); };
    if (t.size() == 8) return valid_day(n(0, 4), n(4, 2), n(6, 2));
    if (t.size() == 6) return valid_day(2000 + n(0, 2), n(2, 2), n(4, 2));
    return t.size() > 8;
  }
  std::size_t i = 0;
  long year = 0, month = 0, day = 0;
  const auto& seps = forms.date_separators;
  if (!digits_at(t, i, 4, 4, year) || i >= t.size() || seps.find(t[i]) == std::string_view::npos)
    return forms.other_dates;
  const char sep = t[i];
  ++i;
  if (!digits_at(t, i, 1, 2, month) || i >= t.size() || t[i] != sep) return forms.other_dates;
  ++i;
  if (!digits_at(t, i, 1, 2, day)) return forms.other_dates;
  if (!valid_day(year, month, day)) return false;
  if (i == t.size()) return forms.shapes_mix || family != TypeFamily::Timestamp;
  if (t[i] != ' ' && t[i] != 'T' && t[i] != 't') return false;
  if (!forms.shapes_mix && family != TypeFamily::Timestamp) return false;
  ++i;
  return time_of_day_at(t, i, forms, true);
}

bool reads_as_time(std::string_view t, const TextForms& forms) {
  t = trimmed(t);
  const std::string w = base::ascii_lower(t);
  if (t.empty() || !is_digit(t.front())) return named_moment(w, forms.moments);
  std::size_t i = 0;
  // A date before the time of day is read past.
  if (t.size() > 4 && forms.date_separators.find(t[4]) != std::string_view::npos)
    return reads_as_date(t, forms, TypeFamily::Time);
  return time_of_day_at(t, i, forms, false);
}

bool reads_as(std::string_view text, const DataType& type, const TextForms& forms) {
  switch (type.family()) {
    case TypeFamily::Integer: return reads_as_integer(text, type, forms);
    case TypeFamily::Decimal: return reads_as_decimal(text, forms);
    case TypeFamily::Float: return reads_as_float(text, forms);
    case TypeFamily::Boolean: return reads_as_boolean(text, forms);
    case TypeFamily::Date:
    case TypeFamily::Timestamp: return reads_as_date(text, forms, type.family());
    case TypeFamily::Time: return reads_as_time(text, forms);
    default: return true;
  }
}

// The digits before the point of a number constant, none for another value.
std::optional<int> whole_digits(const ScalarValue& v) {
  const DataType t = v.data_type();
  Int128 unscaled = 0;
  int scale = 0;
  if (t.is_integer()) {
    const std::optional<std::int64_t> n = v.as_int64();
    if (!n) return std::nullopt;
    unscaled = *n;
  } else if (t.is_decimal()) {
    const std::optional<Int128> d = v.as_decimal();
    if (!d) return std::nullopt;
    unscaled = *d;
    scale = t.scale();
  } else {
    return std::nullopt;
  }
  if (unscaled < 0) unscaled = -unscaled;
  for (; scale > 0; --scale) unscaled /= 10;
  int digits = 0;
  for (; unscaled > 0; unscaled /= 10) ++digits;
  return digits;
}

// Whether a number constant fits the integer or decimal type it is given.
bool number_fits(const ScalarValue& v, const DataType& type) {
  if (type.is_integer() && v.data_type().is_integer()) {
    const std::optional<std::int64_t> n = v.as_int64();
    if (!n) return true;
    const int bits = type.integer_bits();
    if (bits >= 64) return type.is_signed_integer() || *n >= 0;
    const std::int64_t span = std::int64_t{1} << (type.is_signed_integer() ? bits - 1 : bits);
    return type.is_signed_integer() ? *n >= -span && *n < span : *n >= 0 && *n < span;
  }
  if (type.is_decimal()) {
    const std::optional<int> digits = whole_digits(v);
    return !digits || *digits <= type.precision() - type.scale();
  }
  return true;
}

std::string number_text(const ScalarValue& v) {
  if (const std::optional<std::int64_t> n = v.as_int64(); n && v.data_type().is_integer()) return std::to_string(*n);
  const std::optional<Int128> d = v.as_decimal();
  if (!d) return v.display();
  const bool negative = *d < 0;
  Int128 u = negative ? -*d : *d;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  } while (u > 0);
  const int scale = v.data_type().scale();
  if (scale > 0) {
    while (static_cast<int>(digits.size()) <= scale) digits.insert(digits.begin(), '0');
    digits.insert(digits.end() - scale, '.');
  }
  return negative ? "-" + digits : digits;
}

// Whether `e` is a number constant (under its aliases).
bool number_constant(const Expr& e) {
  const Expr* x = &e;
  while (const auto* a = x->as<Alias>()) x = a->expr.get();
  const auto* l = x->as<Literal>();
  return l && !l->value.is_null() && !l->value.as_string();
}

}  // namespace

Result<void> literal_reads_as(const Expr& e, const DataType& type, const TextForms& forms) {
  const Expr* x = &e;
  while (const auto* a = x->as<Alias>()) x = a->expr.get();
  const auto* l = x->as<Literal>();
  const std::string* text = l ? l->value.as_string() : nullptr;
  if (text && !reads_as(*text, type, forms)) return fail(PlanError::make(Msg::literal_unreadable, *text, shown_type(type)));
  if (l && !text && !number_fits(l->value, type))
    return fail(PlanError::make(Msg::number_out_of_range, number_text(l->value), shown_type(type)));
  return {};
}

Result<void> unreadable_literals(const LogicalPlan& plan, const TextForms& forms) {
  std::optional<PlanError> error;
  // The operands of comparisons and arithmetic: a decimal the planner coerces a number there to, to
  // meet the other operand, caps digits the engine's numeric does not (a column's type still holds
  // what is assigned to it, and a written cast what it casts).
  std::set<const Expr*> operands;
  visit_expressions(plan, [&](const Expr& e) {
    if (error) return;
    if (const auto* b = e.as<BinaryExpr>()) {
      operands.insert(b->left.get());
      operands.insert(b->right.get());
    } else if (const auto* bt = e.as<Between>()) {
      for (const ExprPtr* k : {&bt->expr, &bt->low, &bt->high}) operands.insert(k->get());
    } else if (const auto* in = e.as<InList>()) {
      operands.insert(in->expr.get());
      for (const ExprPtr& k : in->list) operands.insert(k.get());
    }
    const auto* c = e.as<Cast>();
    if (!c) return;
    if (!c->written && c->type.is_decimal() && number_constant(*c->expr) && operands.count(&e)) return;
    if (auto r = literal_reads_as(*c->expr, c->type, forms); !r) error = std::move(r).error();
  });
  if (error) return fail(std::move(*error));
  return {};
}

}  // namespace quorlane::planner::bind

// Whether a string constant reads as the type it was given: a dialect whose engine resolves a
// bare literal from its context reads the text there and then, and refuses one it cannot read
// (`id = 'abc'`, DATE '2024-02-30', CAST('x' AS INT)).
#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/ascii.hpp"
#include "engine/planner/binder/binder_impl.hpp"
#include "engine/planner/types/literal.hpp"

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

// An optional sign and digits, within the integer type's range.
bool reads_as_integer(std::string_view t, const DataType& type) {
  t = trimmed(t);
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
bool reads_as_float(std::string_view t) {
  const std::string text(trimmed(t));
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  (void)std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && errno != ERANGE;
}

// digits [. digits] [e [+-] digits] with a sign, digits on at least one side of the point.
bool reads_as_decimal(std::string_view t) {
  t = trimmed(t);
  if (special_number(t)) return true;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  bool fractional = false;
  return well_formed(t, fractional);
}

// A unique prefix of true, false, yes, no, on, off (on and off need two letters), 1 or 0.
bool reads_as_boolean(std::string_view t) {
  const std::string w = base::ascii_lower(trimmed(t));
  if (w.empty()) return false;
  if (w == "1" || w == "0") return true;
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

// The forms an engine reads many ways are taken as read; the checked ones are the ISO date
// (year-month-day, with an optional time of day) and texts with no digit at all, which read
// only as one of the engine's named moments.
bool reads_as_date(std::string_view t) {
  t = trimmed(t);
  const std::string w = base::ascii_lower(t);
  bool any_digit = false;
  for (char c : t) any_digit = any_digit || is_digit(c);
  if (!any_digit) {
    for (std::string_view word : {"epoch", "infinity", "-infinity", "+infinity", "now", "today", "tomorrow",
                                  "yesterday", "allballs"})
      if (w == word) return true;
    return false;
  }
  std::size_t i = 0;
  long year = 0, month = 0, day = 0;
  if (!digits_at(t, i, 4, 4, year) || i >= t.size() || t[i] != '-') return true;
  ++i;
  if (!digits_at(t, i, 1, 2, month) || i >= t.size() || t[i] != '-') return true;
  ++i;
  if (!digits_at(t, i, 1, 2, day)) return true;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return false;
  const long last = kDays[month - 1] + (month == 2 && leap(year) ? 1 : 0);
  if (day < 1 || day > last) return false;
  if (i == t.size()) return true;
  if (t[i] != ' ' && t[i] != 'T' && t[i] != 't') return false;
  ++i;
  long hour = 0, minute = 0, second = 0;
  if (!digits_at(t, i, 1, 2, hour)) return true;
  if (i < t.size() && t[i] == ':') {
    ++i;
    if (!digits_at(t, i, 2, 2, minute)) return false;
    if (i < t.size() && t[i] == ':') {
      ++i;
      if (!digits_at(t, i, 2, 2, second)) return false;
    }
  }
  if (hour > 24 || minute > 59 || second > 60) return false;
  return hour < 24 || (minute == 0 && second == 0);
}

bool reads_as(std::string_view text, const DataType& type) {
  switch (type.family()) {
    case TypeFamily::Integer: return reads_as_integer(text, type);
    case TypeFamily::Decimal: return reads_as_decimal(text);
    case TypeFamily::Float: return reads_as_float(text);
    case TypeFamily::Boolean: return reads_as_boolean(text);
    case TypeFamily::Date:
    case TypeFamily::Timestamp: return reads_as_date(text);
    default: return true;
  }
}

}  // namespace

Result<void> literal_reads_as(const Expr& e, const DataType& type) {
  const Expr* x = &e;
  while (const auto* a = x->as<Alias>()) x = a->expr.get();
  const auto* l = x->as<Literal>();
  const std::string* text = l ? l->value.as_string() : nullptr;
  if (text && !reads_as(*text, type)) return fail(PlanError::make(Msg::literal_unreadable, *text, type.debug()));
  return {};
}

Result<void> unreadable_literals(const LogicalPlan& plan) {
  std::optional<PlanError> error;
  visit_expressions(plan, [&](const Expr& e) {
    if (error) return;
    const auto* c = e.as<Cast>();
    if (!c) return;
    if (auto r = literal_reads_as(*c->expr, c->type); !r) error = std::move(r).error();
  });
  if (error) return fail(std::move(*error));
  return {};
}

}  // namespace quorlane::planner::bind

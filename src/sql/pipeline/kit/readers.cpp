#include "sql/pipeline/kit/readers.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/unicode.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/whole_numbers.hpp"

namespace vernatic::normalise {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

template <typename T>
std::optional<T> read_digits(std::string_view digits, bool negative) {
  // from_chars reads the sign itself; a "-" is kept, a "+" is not accepted by it.
  std::string text;
  if (negative) text.push_back('-');
  text.append(digits);
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::int64_t> parse_i64(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!all_digits(text)) return std::nullopt;
  return read_digits<std::int64_t>(text, negative);
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (!all_digits(text)) return std::nullopt;
  return read_digits<std::uint32_t>(text, false);
}

std::optional<std::int64_t> numeric_literal_sign_value(const Expression& e) {
  if (const CompactText* n = number_text(e)) return parse_i64(*n);
  if (const UnaryOp* neg = e.get_if<Kind::Neg>())
    if (const CompactText* n = number_text(neg->this_)) {
      auto v = parse_i64(*n);
      // The one value whose negation leaves the range reads as no value.
      if (!v || *v == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
      return -*v;
    }
  return std::nullopt;
}

namespace {

constexpr std::int64_t kConstantBound = 1'000'000'000'000;

// An optional sign, digits and an optional fraction: the whole part, cut toward zero.
std::optional<std::int64_t> cut_number_text(std::string_view t) {
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  const std::size_t point = t.find('.');
  std::string_view whole = t.substr(0, point), fraction = point == std::string_view::npos ? "" : t.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if ((!whole.empty() && !all_digits(whole)) || (!fraction.empty() && !all_digits(fraction))) return std::nullopt;
  if (whole.size() > 13) return std::nullopt;
  std::int64_t v = 0;
  for (char c : whole) v = v * 10 + (c - '0');
  return negative ? -v : v;
}

std::optional<std::int64_t> constant_whole_at(const Expression& e, int depth) {
  if (depth > 32) return std::nullopt;
  if (const Paren* p = e.get_if<Kind::Paren>()) return constant_whole_at(p->this_, depth + 1);
  if (const CompactText* n = number_text(e)) return cut_number_text(n->view());
  if (const CompactText* s = string_text(e)) return cut_number_text(quorlane::base::trim_white_space(s->view()));
  if (const UnaryOp* u = e.get_if<Kind::Neg>()) {
    const auto v = constant_whole_at(u->this_, depth + 1);
    return v ? std::optional<std::int64_t>(-*v) : std::nullopt;
  }
  if (const Cast* c = e.get_if<Kind::Cast>()) {
    const DataType& t = c->to;
    if (!t.is<DataType::Int>() && !t.is<DataType::BigInt>() && !t.is<DataType::SmallInt>() && !t.is<DataType::TinyInt>())
      return std::nullopt;
    return constant_whole_at(c->this_, depth + 1);
  }
  if (e.is(Kind::Add) || e.is(Kind::Sub) || e.is(Kind::Mul)) {
    // Exact only over whole operands: a fraction would be cut after the arithmetic, not before.
    const BinaryOp& op = *e.get_as<BinaryOp>();
    const auto whole = [](const Expression& x) {
      const Expression* at = &x;
      while (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
      if (const UnaryOp* u = at->get_if<Kind::Neg>()) at = &u->this_;
      const CompactText* n = number_text(*at);
      return !n || n->view().find_first_of(".eE") == std::string_view::npos;
    };
    const auto l = constant_whole_at(op.left, depth + 1), r = constant_whole_at(op.right, depth + 1);
    if (!l || !r || !whole(op.left) || !whole(op.right) || string_text(op.left) || string_text(op.right))
      return std::nullopt;
    const auto magnitude = [](std::int64_t x) { return x < 0 ? -x : x; };
    if (e.is(Kind::Mul) && *r != 0 && magnitude(*l) > kConstantBound / magnitude(*r)) return std::nullopt;
    const std::int64_t v = e.is(Kind::Add) ? *l + *r : e.is(Kind::Sub) ? *l - *r : *l * *r;
    if (v > kConstantBound || v < -kConstantBound) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> constant_whole_value(const Expression& e) { return constant_whole_at(e, 0); }

bool shows_constant(const Expression& e) {
  const Expression* at = &e;
  while (true) {
    if (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (const UnaryOp* neg = at->get_if<Kind::Neg>()) at = &neg->this_;
    else break;
  }
  return at->is(Kind::Literal) || at->is(Kind::Null);
}

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
  return parse_u32(quorlane::base::trim_white_space(text));
}

std::optional<std::uint32_t> numeric_literal_u32(const Expression& e) {
  const CompactText* n = number_text(e);
  return n ? parse_u32(*n) : std::nullopt;
}

std::optional<DataType> sized_bare_decimal(DialectType dialect) {
  const std::string_view size = dialect_semantics(dialect).bare_decimal_size;
  const std::size_t comma = size.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint32_t> p = parse_decimal_u32(size.substr(0, comma));
  const std::optional<std::uint32_t> s = parse_decimal_u32(size.substr(comma + 1));
  if (!p || !s) return std::nullopt;
  return DataType(DataType::Decimal{*p, *s});
}

// The calls that give NULL where their argument fails.
constexpr std::string_view kNullOnErrorCalls[] = {"TRY"};

const Expression* null_on_error_argument(const Expression& e) {
  const Function* f = e.get_if<Kind::Function>();
  if (!f || f->args.size() != 1) return nullptr;
  for (std::string_view name : kNullOnErrorCalls)
    if (iequals(f->name, name)) return &f->args.front();
  return nullptr;
}

namespace {

// The number the text shows, through brackets and signs, casts to a number type and + - * of two
// such numbers (a zero written `CAST(0 AS INT)` or `(1 - 1)` is the zero it computes); nothing for
// any other value. A cast takes a whole number only, as dialects cut or round a fraction apart.
std::optional<double> shown_number_at(const Expression& e, int depth) {
  if (depth > 16) return std::nullopt;
  if (const Paren* p = e.get_if<Kind::Paren>()) return shown_number_at(p->this_, depth + 1);
  // A number never fails, so a call that catches its argument's failure gives the number.
  if (const Expression* caught = null_on_error_argument(e)) return shown_number_at(*caught, depth + 1);
  if (const UnaryOp* neg = e.get_if<Kind::Neg>()) {
    const std::optional<double> v = shown_number_at(neg->this_, depth + 1);
    return v ? std::optional<double>(-*v) : std::nullopt;
  }
  if (const Cast* c = e.get_if<Kind::Cast>()) {
    const bool whole = is_whole_type(c->to, WholeReader::Casts);
    if (c->format || c->default_ || !(whole || c->to.is<DataType::Decimal>() || c->to.is<DataType::Float>() || c->to.is<DataType::Double>()))
      return std::nullopt;
    // A text of a whole number reads as that number in every dialect (one with a fraction fails in some).
    std::optional<double> v;
    if (const CompactText* t = string_text(c->this_)) {
      const std::string digits{std::string_view(*t)};
      char* end = nullptr;
      const double read = std::strtod(digits.c_str(), &end);
      if (!digits.empty() && end != digits.c_str() && *end == '\0' && std::isfinite(read) && std::trunc(read) == read)
        v = read;
    } else {
      v = shown_number_at(c->this_, depth + 1);
    }
    if (!v) return std::nullopt;
    if (std::trunc(*v) == *v) return v;
    // A fraction cut and rounded alike (under a half away from zero) is the same whole number
    // whichever a dialect's cast does.
    return whole && std::abs(*v - std::trunc(*v)) < 0.5 ? std::optional<double>(std::trunc(*v)) : std::nullopt;
  }
  if (const UnaryFunc* a = e.get_if<Kind::Abs>()) {
    const std::optional<double> v = shown_number_at(a->this_, depth + 1);
    return v ? std::optional<double>(std::abs(*v)) : std::nullopt;
  }
  // A whole number rounded to places at or after the point is itself (SQLite's decimal casts are
  // written rounded to their scale).
  const Expression* rounded = nullptr;
  const Expression* places = nullptr;
  if (const RoundFunc* r = e.get_if<Kind::Round>()) rounded = &r->this_, places = r->decimals ? &*r->decimals : nullptr;
  if (const Function* f = e.get_if<Kind::Function>(); f && !f->args.empty() && f->args.size() <= 2 && iequals(f->name, "ROUND"))
    rounded = &f->args.front(), places = f->args.size() == 2 ? &f->args[1] : nullptr;
  if (rounded) {
    if (places) {
      const std::optional<double> p = shown_number_at(*places, depth + 1);
      if (!p || *p < 0) return std::nullopt;
    }
    const std::optional<double> v = shown_number_at(*rounded, depth + 1);
    return v && std::trunc(*v) == *v ? v : std::nullopt;
  }
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul}) {
    if (!e.is(k)) continue;
    const BinaryOp& op = *e.get_as<BinaryOp>();
    const std::optional<double> l = shown_number_at(op.left, depth + 1);
    const std::optional<double> r = l ? shown_number_at(op.right, depth + 1) : std::nullopt;
    if (!r) return std::nullopt;
    return k == Kind::Add ? *l + *r : k == Kind::Sub ? *l - *r : *l * *r;
  }
  const CompactText* text = number_text(e);
  if (!text) return std::nullopt;
  const std::string digits{std::string_view(*text)};
  char* end = nullptr;
  const double v = std::strtod(digits.c_str(), &end);
  if (end == digits.c_str() || *end != '\0') return std::nullopt;
  return v;
}


// Whether a divisor is zero on every row that computes it: a number the text shows to be 0, a
// product of such a zero and any value, or a column less itself (NULL where the value is).
bool shown_zero_at(const Expression& e, int depth) {
  if (depth > 16) return false;
  if (const std::optional<double> v = shown_number_at(e, 0)) return *v == 0;
  if (const Paren* p = e.get_if<Kind::Paren>()) return shown_zero_at(p->this_, depth + 1);
  if (const UnaryOp* neg = e.get_if<Kind::Neg>()) return shown_zero_at(neg->this_, depth + 1);
  if (const BinaryOp* m = e.get_if<Kind::Mul>()) return shown_zero_at(m->left, depth + 1) || shown_zero_at(m->right, depth + 1);
  // A column less itself.
  if (const BinaryOp* d = e.get_if<Kind::Sub>()) return d->left.is(Kind::Column) && d->left == d->right;
  return false;
}

}  // namespace

std::optional<double> shown_number(const Expression& e) { return shown_number_at(e, 0); }
bool shown_zero(const Expression& e) { return shown_zero_at(e, 0); }

}  // namespace vernatic::normalise

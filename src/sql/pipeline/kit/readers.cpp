#include "sql/pipeline/kit/readers.hpp"

#include <charconv>
#include <limits>
#include <string>

#include "base/unicode.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/nodes.hpp"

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

}  // namespace vernatic::normalise

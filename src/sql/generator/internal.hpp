// Helpers shared by the generator's writers; not part of the generator's interface.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "sql/generator/generator.hpp"

// Returns the first error of a child writer unchanged.
#define QL_GEN_TRY(expr)                                    \
  do {                                                      \
    if (auto ql_gen_st_ = (expr); !ql_gen_st_) [[unlikely]] \
      return ql_gen_st_;                                    \
  } while (0)

namespace vernatic::generator {

// A set of dialects as a bit mask over their one-byte ids. Dialect differences of the writers
// are facts of GeneratorDialectFacts; this is left for the dispatcher's own operator table.
struct DialectSet {
  std::uint64_t bits = 0;
  constexpr DialectSet(std::initializer_list<DialectType> ds) {
    for (DialectType d : ds) bits |= std::uint64_t{1} << static_cast<unsigned>(d);
  }
  constexpr bool contains(std::optional<DialectType> d) const {
    return d.has_value() && ((bits >> static_cast<unsigned>(*d)) & 1u) != 0;
  }
};

using vernatic::is_query;

// A query without brackets of its own, as read for an argument or an IN list.
inline bool is_set_or_select(const Expression& e) { return is_query(e) && !e.is(Kind::Subquery); }

inline bool is_ascii_alpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_hex_digit(unsigned char c) {
  return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
// ASCII-case-insensitive equality of whole names.
// Whether a name reads back as itself without quotes: letters, digits, _ and $, not first a digit.
inline bool is_plain_name(std::string_view n) {
  if (n.empty() || is_digit(static_cast<unsigned char>(n[0]))) return false;
  for (char c : n) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80 && !is_ascii_alpha(u) && !is_digit(u) && c != '_' && c != '$') return false;
  }
  return true;
}
inline bool name_is(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

using quorlane::base::append_utf8;

// MySQL's 0x-prefixed text whose rest is not all hexadecimal digits (at least 3 bytes).
inline bool is_mysql_non_hex_prefixed(std::string_view s) {
  if (s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
  for (std::size_t i = 2; i < s.size(); ++i)
    if (!is_hex_digit(static_cast<unsigned char>(s[i]))) return true;
  return false;
}

// Whether a stored comment holds more than white space (blank comments are not written).
bool comment_has_text(std::string_view comment);

// The failure of a node kind whose writer is not part of the generator yet.
GenStatus not_built(std::string_view construct);

// What a table computes for each of its rows (a CHECK, a DEFAULT, a generated column's value) is
// refused where it holds a query, which no engine reads there, or a lambda where the target reads
// lambdas only in queries. `clause` names the place ("a CHECK constraint").
GenStatus row_value_allowed(const Generator& g, const Expression& value, std::string_view clause);
// A column's DEFAULT value, in parentheses where the target reads only a literal bare there.
GenStatus write_default_value(Generator& g, const Expression& v);

// The folded value of an integer constant expression, for LIMIT-like counts.
std::optional<std::int64_t> eval_integer_constant(const Expression& e);

// " KEYWORD node" of an optional child; nothing when it is absent.
template <typename Child>
GenStatus write_keyword_clause(Generator& g, std::string_view keyword, const Child& child) {
  if (!child) return {};
  g.sp_kw(keyword);
  g.sp();
  return g.generate_subexpression(*child);
}

}  // namespace vernatic::generator

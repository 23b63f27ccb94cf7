// The SQL engine's one-byte dialect id, from the dialect catalogue (dialect_catalogue.def).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

namespace vernatic {

#define QL_DIALECT(engine, name, shown, type, byte, type_name, ...) type = byte,
enum class DialectType : std::uint8_t {
#include "sql/dialect_catalogue.def"
};
#undef QL_DIALECT

inline constexpr std::size_t kDialectCount = 0
#define QL_DIALECT(...) +1
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
    ;
// The byte that stands for "no dialect" where a dialect is optional.
inline constexpr std::uint8_t kNoDialect = kDialectCount;

namespace detail {
// The catalogue's bytes number the dialects 0 .. kDialectCount - 1, each once.
constexpr bool dialect_bytes_are_dense() {
  std::array<bool, kDialectCount> seen{};
  for (std::uint8_t b : {
#define QL_DIALECT(engine, name, shown, type, byte, ...) std::uint8_t{byte},
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
       }) {
    if (b >= kDialectCount || seen[b]) return false;
    seen[b] = true;
  }
  return true;
}
static_assert(dialect_bytes_are_dense());
}  // namespace detail

// In value order.
inline constexpr std::array<DialectType, kDialectCount> kAllDialects = [] {
  std::array<DialectType, kDialectCount> all{};
  for (std::size_t i = 0; i < kDialectCount; ++i) all[i] = static_cast<DialectType>(i);
  return all;
}();

// What an engine makes of the letter case and quotes of a name (the catalogue's fold column).
enum class NameFold : std::uint8_t {
  Lower,       // an unquoted name is folded to lower case; a quoted one is as written
  Upper,       // an unquoted name is folded to upper case; a quoted one is as written
  AsWritten,   // every name is as written: quotes only let other characters in
  IgnoreCase,  // letter case never tells names apart, quoted or not
};

inline constexpr std::array<NameFold, kDialectCount> kNameFolds = [] {
  std::array<NameFold, kDialectCount> all{};
#define QL_DIALECT(engine, name, shown, type, byte, type_name, parser, q, e, d, m, tags, parity, fold, ...) \
  all[byte] = NameFold::fold;
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
  return all;
}();

inline NameFold name_fold(DialectType d) { return kNameFolds[static_cast<std::size_t>(d)]; }

// The quotes a name is written in where it cannot stand bare (the catalogue's quote column).
enum class NameQuote : std::uint8_t {
  Double,    // "x"
  Backtick,  // `x`
  Bracket,   // [x]
};

inline constexpr std::array<NameQuote, kDialectCount> kNameQuotes = [] {
  std::array<NameQuote, kDialectCount> all{};
#define QL_DIALECT(engine, name, shown, type, byte, type_name, parser, q, e, d, m, tags, parity, fold, quote, ...) \
  all[byte] = NameQuote::quote;
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
  return all;
}();

inline NameQuote name_quote(DialectType d) { return kNameQuotes[static_cast<std::size_t>(d)]; }
// The opening and closing character of a quoted name of the dialect.
inline constexpr std::pair<char, char> name_quote_chars(NameQuote q) {
  switch (q) {
    case NameQuote::Backtick: return {'`', '`'};
    case NameQuote::Bracket: return {'[', ']'};
    case NameQuote::Double: break;
  }
  return {'"', '"'};
}

// The lower-case display name ("tsql", "cockroachdb").
std::string_view dialect_name(DialectType d);
std::ostream& operator<<(std::ostream& os, DialectType d);

// The optional dialect stored in one byte: 34 and above mean none.
inline std::optional<DialectType> dialect_from_byte(std::uint8_t b) {
  if (b >= kNoDialect) return std::nullopt;
  return static_cast<DialectType>(b);
}
inline std::uint8_t dialect_to_byte(std::optional<DialectType> d) {
  return d ? static_cast<std::uint8_t>(*d) : kNoDialect;
}

}  // namespace vernatic

#include <fmt/format.h>

template <>
struct fmt::formatter<vernatic::DialectType> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(vernatic::DialectType d, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(vernatic::dialect_name(d), ctx);
  }
};

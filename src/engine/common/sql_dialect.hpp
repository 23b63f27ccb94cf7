// The engines' dialect enumeration, in the order the engines number it, with its names and the
// SQL engine's id of each, all from the dialect catalogue (sql/dialect_catalogue.def).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "sql/dialect_type.hpp"

namespace quorlane {

#define QL_DIALECT(engine, ...) engine,
enum class SqlDialect : std::uint8_t {
#include "sql/dialect_catalogue.def"
};
#undef QL_DIALECT

inline constexpr std::array<std::string_view, vernatic::kDialectCount> kSqlDialectNames = {
#define QL_DIALECT(engine, name, ...) name,
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
};

// Every spelling that names a dialect: the names, then the further spellings (aliases).
inline constexpr auto kSqlDialectSpellings = [] {
  constexpr std::size_t kCount = 0
#define QL_DIALECT(engine, name, shown, type, byte, type_name, parser, q, e, d, m, tags, parity, fold, quote, ...) \
  +1 __VA_OPT__(+std::initializer_list<std::string_view>{__VA_ARGS__}.size())
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
      ;
  std::array<std::pair<std::string_view, SqlDialect>, kCount> all{};
  std::size_t n = 0;
#define QL_DIALECT(engine, name, ...) all[n++] = {name, SqlDialect::engine};
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
#define QL_DIALECT(engine, name, shown, type, byte, type_name, parser, q, e, d, m, tags, parity, fold, quote, ...) \
  for (std::string_view alias : std::initializer_list<std::string_view>{__VA_ARGS__}) all[n++] = {alias, SqlDialect::engine};
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
  return all;
}();

constexpr std::string_view sql_dialect_name(SqlDialect d) {
  return kSqlDialectNames[static_cast<std::size_t>(d)];
}

// Exact match on the lower-case name (no aliases; callers decide those).
constexpr std::optional<SqlDialect> sql_dialect_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kSqlDialectNames.size(); ++i)
    if (kSqlDialectNames[i] == name) return static_cast<SqlDialect>(i);
  return std::nullopt;
}

// The SQL engine's id of the same dialect.
constexpr vernatic::DialectType to_dialect_type(SqlDialect d) {
  constexpr std::array<vernatic::DialectType, vernatic::kDialectCount> kTypes = {
#define QL_DIALECT(engine, name, shown, type, ...) vernatic::DialectType::type,
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
  };
  return kTypes[static_cast<std::size_t>(d)];
}

// A dialect as every entry point accepts it: its name or an alias, in any letter case.
std::optional<SqlDialect> sql_dialect_from_spelling(std::string_view name);

}  // namespace quorlane

/*
 * Names dialects for text output from a compile-time table indexed by the catalogue's byte.
 */
#include "sql/dialect_type.hpp"

namespace vernatic {

namespace {
constexpr std::array<std::string_view, kDialectCount> kNames = [] {
  std::array<std::string_view, kDialectCount> names{};
#define QL_DIALECT(engine, name, shown, type, byte, type_name, ...) names[byte] = type_name;
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
  return names;
}();
}  // namespace

std::string_view dialect_name(DialectType d) {
  const auto i = static_cast<std::size_t>(d);
  // A value past the table, such as kNoDialect cast to the enum, gives an empty name.
  return i < kNames.size() ? kNames[i] : std::string_view();
}

std::ostream& operator<<(std::ostream& os, DialectType d) { return os << dialect_name(d); }

}  // namespace vernatic

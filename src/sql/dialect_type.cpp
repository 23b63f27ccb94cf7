#include "sql/dialect_type.hpp"

namespace vernatic {

namespace {
constexpr std::array<std::string_view, kDialectCount> kNames = {
#define QL_DIALECT_NAME(name, display) display,
    QL_DIALECTS(QL_DIALECT_NAME)
#undef QL_DIALECT_NAME
};
}  // namespace

std::string_view dialect_name(DialectType d) {
  const auto i = static_cast<std::size_t>(d);
  return i < kNames.size() ? kNames[i] : std::string_view();
}

std::ostream& operator<<(std::ostream& os, DialectType d) { return os << dialect_name(d); }

}  // namespace vernatic

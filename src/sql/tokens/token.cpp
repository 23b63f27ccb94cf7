#include "sql/tokens/token.hpp"

#include <array>

#include <fmt/format.h>

namespace vernatic {

namespace {
constexpr std::array<std::string_view, kTokenTypeCount> kNames = {
#define QL_TOKEN(name) #name,
#include "sql/tokens/token_types.def"
#undef QL_TOKEN
};
}  // namespace

std::string_view token_type_name(TokenType type) {
  auto i = static_cast<std::size_t>(type);
  return i < kNames.size() ? kNames[i] : std::string_view("Unknown");
}

std::ostream& operator<<(std::ostream& os, TokenType type) { return os << token_type_name(type); }

std::string span_debug(const Span& s) {
  return fmt::format("Span {{ start: {}, end: {}, line: {}, column: {} }}", s.start, s.end, s.line, s.column);
}

std::string span_debug(const std::optional<Span>& s) {
  return s ? "Some(" + span_debug(*s) + ")" : std::string("None");
}

std::ostream& operator<<(std::ostream& os, const Span& span) { return os << span_debug(span); }

}  // namespace vernatic

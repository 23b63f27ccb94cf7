#include "engine/common/sql_dialect.hpp"

#include <string>

#include "base/unicode.hpp"

namespace quorlane {
namespace {

std::optional<SqlDialect> exact_spelling(std::string_view name) {
  // Asked twice per call: the first byte spares most entries the comparison.
  for (const auto& [spelling, dialect] : kSqlDialectSpellings)
    if (spelling.size() == name.size() && (name.empty() || spelling[0] == name[0]) && spelling == name) return dialect;
  return std::nullopt;
}

}  // namespace

std::optional<SqlDialect> sql_dialect_from_spelling(std::string_view name) {
  // Names are nearly always given as spelled in the table: find those without lowering first.
  if (auto d = exact_spelling(name)) return d;
  return exact_spelling(base::to_lower_full(name));
}

}  // namespace quorlane

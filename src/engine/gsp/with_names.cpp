/*
 * Answers from the dialect's semantics how WITH names compare and which sibling entries a body
 * sees.
 */
#include "engine/gsp/with_names.hpp"

#include "engine/common/with_names.hpp"
#include "sql/dialect_semantics.hpp"

namespace quorlane::gsp {

// Only whether the name was quoted is passed on, not which quote character it had.
std::string with_key(const Ident& id, SqlDialect d) { return with_name_key(id.value, id.quote != 0, d); }

bool body_sees_siblings_first(SqlDialect d) {
  return vernatic::dialect_semantics(to_dialect_type(d)).with_body_sees_siblings_first;
}

bool body_sees_later_entries(SqlDialect d, bool recursive) {
  const auto& s = vernatic::dialect_semantics(to_dialect_type(d));
  return s.with_sees_later_entries || (recursive && s.recursive_with_sees_later_entries);
}

}  // namespace quorlane::gsp

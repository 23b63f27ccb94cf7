#include "engine/gsp/with_names.hpp"

#include "engine/common/with_names.hpp"
#include "sql/dialect_semantics.hpp"

namespace quorlane::gsp {

std::string with_key(const Ident& id, SqlDialect d) { return with_name_key(id.value, id.quote != 0, d); }

bool body_sees_siblings_first(SqlDialect d) {
  return vernatic::dialect_semantics(to_dialect_type(d)).with_body_sees_siblings_first;
}

}  // namespace quorlane::gsp

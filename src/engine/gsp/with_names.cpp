#include "engine/gsp/with_names.hpp"

#include <algorithm>
#include <iterator>

#include "engine/common/with_names.hpp"

namespace quorlane::gsp {

namespace {

constexpr SqlDialect kBodiesSeeSiblingsFirst[] = {SqlDialect::MySql};

}  // namespace

std::string with_key(const Ident& id, SqlDialect d) { return with_name_key(id.value, id.quote != 0, d); }

bool body_sees_siblings_first(SqlDialect d) {
  return std::find(std::begin(kBodiesSeeSiblingsFirst), std::end(kBodiesSeeSiblingsFirst), d) !=
         std::end(kBodiesSeeSiblingsFirst);
}

}  // namespace quorlane::gsp

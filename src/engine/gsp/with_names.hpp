// How an engine matches a WITH query's name with a one-part name in FROM: the one rule the
// scopes and the binder share.
#pragma once

#include <string>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"

namespace quorlane::gsp {

// The key both names are compared by, as the dialect's engine folds them.
std::string with_key(const Ident& id, SqlDialect d);

}  // namespace quorlane::gsp

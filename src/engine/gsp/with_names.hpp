// How an engine matches a WITH query's name with a one-part name in FROM: the one rule the
// scopes and the binder share.
#pragma once

#include <string>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"

namespace quorlane::gsp {

// The key both names are compared by, as the dialect's engine folds them (with_name_key).
std::string with_key(const Ident& id, SqlDialect d);

// Whether the engine reads a FROM name of a WITH entry's body, outside the body's subqueries and
// inner entries, as an earlier entry beside it ahead of the body's own WITH (MariaDB).
bool body_sees_siblings_first(SqlDialect d);

// Whether a WITH entry's body finds the entries written after it: under RECURSIVE (not DuckDB),
// or always (SQLite).
bool body_sees_later_entries(SqlDialect d, bool recursive);

}  // namespace quorlane::gsp

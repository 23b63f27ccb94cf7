// The key a WITH query's name and a one-part FROM name meet by, as each engine folds them.
#pragma once

#include <string>
#include <string_view>

#include "engine/common/sql_dialect.hpp"

namespace quorlane {

// Only ASCII letters fold (the engines keep Ä and ä apart), and a quoted name keeps its case
// where the engine folds the unquoted ones; where the engine matches WITH names ignoring case in
// full Unicode, quoted or not, every name folds so.
std::string with_name_key(std::string_view name, bool quoted, SqlDialect d);

}  // namespace quorlane

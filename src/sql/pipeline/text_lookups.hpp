// The analyses of the tree entered with SQL text: the text is read as the engine reads the
// dialect, then handed to the analysis of the parsed statement.
#pragma once

#include <optional>
#include <string_view>

#include "sql/analysis/column_lookup.hpp"
#include "sql/dialect_type.hpp"

namespace vernatic {

// Parses `sql` in the dialect and looks up the columns of its first statement. Never fails:
// every problem is one of the result's errors.
ColumnLookupResult column_lookup(std::string_view sql, DialectType dialect,
                                 std::optional<bool> skip_branch_conditions);

}  // namespace vernatic

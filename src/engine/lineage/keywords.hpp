// The leading keyword of one SQL statement ("SELECT", "INSERT", "CREATE", ...), for texts that
// are described to a person by what they do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorlane::lineage {

// Read through the general parser: a query is "SELECT", or "WITH" when it or a parenthesised
// query it is made of has a WITH clause, unless the WITH leads an INSERT or UPDATE, which is
// named instead. A text that does not parse gives its first word upper-cased; a blank text
// none. Only the first statement counts.
std::optional<std::string> statement_keyword(std::string_view sql);

}  // namespace quorlane::lineage

// The names of the tables one statement reads or writes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sql/ast/ast.hpp"

namespace vernatic {

// The key a WITH query's name and a one-part table name meet by.
using WithKey = std::function<std::string(const Identifier&)>;

// Table names in walk order, duplicates kept, without the one-part names whose key is that of a
// common table expression in view where the name stands (its query's, or an enclosing one's; in
// a CTE body those up to its own, all of them under RECURSIVE); a name qualified by a schema or a
// catalog is a table's.
std::vector<std::string> referenced_table_names(const Expression& stmt, const WithKey& with_key);

}  // namespace vernatic

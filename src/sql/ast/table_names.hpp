// The names of the tables one statement reads or writes.
#pragma once

#include <string>
#include <vector>

#include "sql/ast/ast.hpp"

namespace vernatic {

// Table names in walk order, duplicates kept, without the names that the statement defines
// as common table expressions anywhere in it (compared exactly, case included).
std::vector<std::string> referenced_table_names(const Expression& stmt);

}  // namespace vernatic

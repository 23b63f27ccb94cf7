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
// What a WITH entry's body sees of its list, as the dialect's engine reads it.
struct WithView {
  bool unmarked_recursion = false;     // its own name, without RECURSIVE
  bool later_under_recursive = true;   // the entries after it, under RECURSIVE
  bool later_always = false;           // the entries after it, without RECURSIVE too
};

// common table expression in view where the name stands (its query's, or an enclosing one's; in
// a CTE body those before it and what `view` adds: itself under RECURSIVE, the ones after it);
// a name qualified by a schema or a catalog is a table's.
std::vector<std::string> referenced_table_names(const Expression& stmt, const WithKey& with_key, const WithView& view);
// The same tables by their whole names as written: catalog, schema and name joined by dots, a
// part that was quoted in double quotes (so that two schemas' tables of one name stay two).
std::vector<std::string> referenced_table_paths(const Expression& stmt, const WithKey& with_key, const WithView& view);

}  // namespace vernatic

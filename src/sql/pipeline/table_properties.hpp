// The table properties of CREATE TABLE in the form of the target dialect: WITH (key = value)
// text pairs, typed property nodes (STORED AS, USING, PARTITIONED BY) or nothing at all.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::dialects {

// Rewrites the WITH pairs and the property nodes of `table` for `target`; never fails.
void rewrite_table_properties(CreateTable& table, DialectType target);

// Where the source's table engine clauses meet a target that reads none: those that name only
// storage are dropped, an engine that changes the rows or a TTL is refused by name.
Result<void> rewrite_storage_clauses(CreateTable& table, DialectType source, DialectType target);

// A property value text as an expression: text in single quotes as a string, a number as a
// number, ARRAY[...] as an ARRAY call of strings, anything else as an identifier.
Expression property_value_expression(std::string_view text);

// Each (key, value) property text pair as 'key' = value, the value read as a property value.
std::vector<Expression> table_property_to_eq(std::vector<std::pair<std::string, std::string>> pairs);

}  // namespace vernatic::dialects

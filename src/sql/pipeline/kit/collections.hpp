// Small list-building steps of the engine that carry a rule of their own: each builds a new list
// from one list, element by element, in input order, and none fails.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"

namespace vernatic::collections {

// The fields of a STRUCT built from a list of expressions: one unnamed field per expression.
std::vector<std::pair<std::optional<std::string>, Expression>> unnamed_struct_fields(std::vector<Expression> items);

// A property text split at every comma (no quoting rule), each piece trimmed of White_Space, then
// of double quotes, then of single quotes at both ends.
std::vector<std::string> split_property_names(std::string_view text);

// Each text between single quotes (quotes inside are not escaped).
std::vector<std::string> single_quoted(std::vector<std::string> texts);

// Each text in parentheses.
std::vector<std::string> parenthesized(std::vector<std::string> texts);

// The alias name of each element that is an Alias node, nothing for the others: the result lines
// up with the input by position.
std::vector<std::optional<std::string>> alias_names(std::span<const Expression> items);

// The names of the Column nodes of the list, as written, without their table; other nodes are
// skipped.
std::vector<std::string> column_names(std::span<const Expression* const> nodes);

// "CARDINALITY(x)" or "ARRAY_LENGTH(x)" for each text x.
std::vector<std::string> array_length_calls(std::span<const std::string> texts, bool cardinality);

// The properties of a CREATE SCHEMA that are not Property nodes, in order.
std::vector<const Expression*> non_property_nodes(std::span<const Expression> properties);

}  // namespace vernatic::collections

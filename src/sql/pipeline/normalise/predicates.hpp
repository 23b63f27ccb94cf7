// The small questions the normaliser's guards ask of a node or a text before a rule fires. Each
// only reads its argument and never fails.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "sql/ast/ast.hpp"

namespace vernatic::normalise {

// An UNNEST call or node, itself, under an alias, or on either side of + - * /; nothing else is
// looked into.
bool contains_unnest(const Expression& e);

// Whether a field name is positional: absent, or "_" then an optional "+" and decimal digits
// within the unsigned 64-bit range.
bool is_positional_field_name(const std::optional<std::string>& name);
// Whether some element is a STRUCT all of whose fields are positional (one with no fields counts).
bool any_positional_struct(std::span<const Expression> items);

// A copy of the source table of the first LIKE constraint.
std::optional<TableRef> first_like_constraint(std::span<const TableConstraint> constraints);

// DAY, WEEK, MONTH, QUARTER or YEAR, byte for byte.
bool is_calendar_unit(std::optional<std::string_view> unit);
// array_agg in any ASCII case.
bool is_array_agg_name(std::string_view name);
// An aggregated, built or sorted array, by its node or call name (an aggregate under WITHIN GROUP too).
bool is_visible_array(const Expression& e);
bool contains_dot(std::string_view text);
// The byte position of the last "+" or "-".
std::optional<std::size_t> last_sign_position(std::string_view text);
// Whether some character is not an ASCII digit; false for the empty text.
bool has_non_digit(std::string_view text);
// The number of leading ASCII digits.
std::size_t count_leading_digits_utf8(std::string_view text);

}  // namespace vernatic::normalise

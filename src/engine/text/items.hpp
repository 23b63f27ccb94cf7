// Helpers over select-list items, aliases and argument lists: aggregate calls, star
// modifiers, AS aliases, VALUES rows and JSON_OBJECT arguments.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/edit.hpp"
#include "engine/text/source.hpp"

namespace quorlane::text {

// AS and an alias ("...", [...], `...` or an identifier), with an optional parenthesised
// column list after it: the end; nothing without AS or an alias.
std::optional<std::size_t> read_alias(const Source& src, std::size_t pos);
// A money literal starts at the currency sign at pos ("$", U+FFE0 or U+FFE1).
bool is_money_literal_start(std::string_view text, std::size_t pos);
// The item calls one of the plain aggregates (sum, count, avg, ...) outside any subquery of its
// own, at its head or inside an expression (round(sum(x), 1)).
bool holds_aggregate_call(std::string_view item);
// The item begins with '*' and holds EXCLUDE at its own depth 0.
bool star_has_exclude(std::string_view item);
// The select item holding pos has a '*' before pos (the item starts after the last comma,
// SELECT or FROM at depth 0).
bool item_has_star_before(const Source& src, std::size_t pos);
// After white space, a parenthesised group followed by nothing but white space: its body.
std::optional<std::string_view> trailing_paren_body(const Source& src, std::size_t pos);
// t.* EXCEPT and t.* EXCLUDE become * EXCEPT and * EXCLUDE.
std::string strip_star_qualifier_before_except(const Source& src);
// The name an ARRAY JOIN item stands for.
std::string array_join_item_name(std::string_view item);
// The names of the first EXCLUDE (...) at depth 0, quotes and backticks removed.
std::optional<std::vector<std::string>> parse_exclude_list(std::string_view item);
// A VALUES row list with every bare value put in parentheses.
std::optional<std::string> parenthesize_value_rows(std::string_view rows);
// One JSON_OBJECT argument as "key, value": `k : v` (SQL/JSON) with its null and
// RETURNING clauses cut.
std::string rewrite_json_colon_arg(std::string_view arg);
// The same for Oracle's forms: also KEY k VALUE v, and FORMAT JSON cut.
std::string split_json_object_entry(std::string_view arg);

}  // namespace quorlane::text

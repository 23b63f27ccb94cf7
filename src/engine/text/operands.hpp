// Operands, paths and generated names: what stands before or after an operator, the path
// of a semi-structured access (v:a.b[0]), list types (int list), and the names that encode
// free text in lower-case hexadecimal.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/text/edit.hpp"
#include "engine/text/source.hpp"

namespace quorlane::text {

// A primary expression: a literal or quoted name, a number, a parenthesised group, or a
// name; after a name, a group or a quoted name, any run of .part, [subscript] and, right
// after a name, (arguments). f(x).a[0], t.c, `p.d`.f(x) and 'x' are each one primary.
// The end of the one that starts at pos:
std::optional<std::size_t> primary_end_at(const Source& src, std::size_t pos);
// The start of the one that ends at the last non-white-space character before pos.
std::optional<std::size_t> primary_start_before(const Source& src, std::size_t pos);

// The start of the operand before a "::" whose first ':' is at pos: a string literal that
// ends there, a CASE ... END, or a path of names, dots and [...] groups.
std::optional<std::size_t> find_cast_operand_start(const Source& src, std::size_t pos);

// The operand that ends exactly at pos (a ':' of a path): its start and trimmed text.
struct Operand {
  std::size_t start = 0;
  std::string_view text;
};
std::optional<Operand> parse_variant_path(const Source& src, std::size_t pos);
// The path after a ':' (white space skipped): a bracket key as written, or a dotted path
// with [...] parts quoted as '...'.
struct Path {
  std::size_t end = 0;
  std::string text;
};
std::optional<Path> variant_path_segments(const Source& src, std::size_t pos);

// From pos, an identifier, an optional parenthesised group and the word LIST: the end of
// LIST (`int list`, `varchar(10) list`).
std::optional<std::size_t> list_type_end(const Source& src, std::size_t pos);
// From pos, `name AS (`: the position of the matching ')' (a CTE body).
std::optional<std::size_t> alias_paren_group(const Source& src, std::size_t pos);

// "__quorlane_cast_row_" and the hex form of the type text (white space collapsed,
// lower-cased).
std::string make_row_alias(std::string_view type_text);
// "__quorlane_materialize_list_cast_" and the hex form of the list type text (white space
// collapsed, lower-cased).
std::string materialize_list_cast_name(std::string_view type_text);

}  // namespace quorlane::text

// Scans over a Source: brackets, depth, top-level splitting and keyword search. Opaque
// regions are stepped over whole, so a bracket, comma or keyword inside a string or a
// comment never counts. Functions that take a range look only inside it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/edit.hpp"
#include "engine/text/source.hpp"

namespace quorlane::text {

// For a single quote at pos that opens a closed literal: the position after it.
std::optional<std::size_t> skip_string_literal(const Source& src, std::size_t pos);
// For a quote at pos: the end of its closed section; otherwise the end of the first word
// at or after pos.
std::optional<std::size_t> quoted_run_end(const Source& src, std::size_t pos);

// The matching `close` of the `open` at pos, nesting counted: nothing when the text ends
// first or a `close` comes before any `open`.
std::optional<std::size_t> find_matching_close(const Source& src, std::size_t pos, char open = '(', char close = ')');
// The `open` whose matching `close` is at close_pos.
std::optional<std::size_t> find_matching_open(const Source& src, std::size_t close_pos, char open = '(',
                                              char close = ')');
// After optional blanks, a parenthesised group: the position after its ')'; pos itself
// when no '(' follows; nothing when the group never closes.
std::optional<std::size_t> skip_paren_group(const Source& src, std::size_t pos);

// A comma outside (), [] and {} nesting, inside [begin, end).
bool has_top_level_comma(const Source& src, Span range);
// The first ':' outside (), [] and <> nesting.
std::optional<std::size_t> find_top_level_colon(const Source& src, Span range);
// The first "|>" at parenthesis depth 0 at or after `from` (depth counted from `from`).
std::optional<std::size_t> find_pipe_operator(const Source& src, std::size_t from);
// The last ',' before pos at parenthesis depth 0.
std::optional<std::size_t> prev_top_level_comma(const Source& src, std::size_t pos);

// The items of a list: split at commas outside (), [] and <> nesting, each trimmed, empty
// items left out.
std::vector<Span> split_top_level(const Source& src, Span range);
// Convenience form over a piece of text of its own.
std::vector<std::string_view> split_top_level(std::string_view text);
// The leading identifier of every item; nothing when an item has none or there are none.
std::optional<std::vector<std::string_view>> list_item_names(const Source& src, Span range);

// The first whole word equal to `keyword` (ASCII case-insensitive, given in lower case)
// at parenthesis depth 0, at or after `from`.
std::optional<Span> find_keyword(const Source& src, std::size_t from, std::string_view keyword);
// The same inside [range.start, range.end), depth counted from range.start.
std::optional<Span> find_keyword_in(const Source& src, Span range, std::string_view keyword);

}  // namespace quorlane::text

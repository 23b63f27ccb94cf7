// Template formats (Oracle's and its relatives' TO_CHAR words) as the strftime codes DuckDB's
// STRFTIME and STRPTIME read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vernatic::duckdb {

// The template words of `format` as strftime codes; other characters as they are.
std::string format_tokens_to_strftime(std::string_view format);
// TO_CHAR writes a name word (MON, DY, AM, PM) in the word's letter case, STRFTIME in its own: the
// template with each name as STRFTIME writes it, and the case the whole text then takes; nothing
// when the names want different cases.
enum class NameCase : std::uint8_t { AsWritten, Upper, Lower };
std::optional<std::pair<std::string, NameCase>> names_in_strftime_case(std::string_view format);

}  // namespace vernatic::duckdb

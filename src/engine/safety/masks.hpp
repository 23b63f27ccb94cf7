// The masked and blanked copies the rules search, and the literal contents of a text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorlane::safety::detail {

// Every single-quoted literal's content, in order: a doubled quote gives one quote, a
// backslash-escaped quote keeps its backslashes; a literal left open runs to the end.
std::vector<std::string> literal_contents(std::string_view text);
// Text inside '...' and "..." blanked byte for byte, the delimiters kept.
std::string quote_keeping_mask(std::string_view text);
// Literals, dollar quotes and comments blanked one blank per character (line breaks kept);
// used only to split and type statements, so byte positions are not kept.
std::string blank_for_split(std::string_view text);

}  // namespace quorlane::safety::detail

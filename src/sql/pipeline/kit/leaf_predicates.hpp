// Two byte tests of the Snowflake transform: no allocation, no state.
#pragma once

#include <string_view>

namespace vernatic::snowflake {

// Whether the first 9 bytes of `text` spell "timestamp" in any ASCII letter case; the caller has
// checked that the text is 9 bytes long.
bool is_timestamp_word(std::string_view text);

// Whether any byte is '-'.
bool contains_hyphen(std::string_view text);

}  // namespace vernatic::snowflake

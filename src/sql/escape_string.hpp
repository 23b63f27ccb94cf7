// The value an escape string (E'...') stands for.
#pragma once

#include <string>
#include <string_view>

namespace vernatic {

// The value of an escape string's body (without its quotes; a doubled quote stays doubled).
std::string decode_escape_string(std::string_view body);

}  // namespace vernatic

// The words that name a date-time field, shared by the reader and the writer.
#pragma once

#include <optional>
#include <string_view>

#include "sql/ast/ast.hpp"

namespace vernatic {

// The field a word names, in any case; nullopt for a word no field has.
std::optional<DateTimeField> known_date_time_field(std::string_view word);

}  // namespace vernatic

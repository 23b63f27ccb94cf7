// The reader's split of a one-string interval ('2 days' as '2' and DAYS), shared with the rules
// that write an interval the way a target's reader would read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sql/ast/ast.hpp"

namespace vernatic::parser {

// '2 days' and '-1.5 hour' as a number and a unit; nothing for any other text.
std::optional<std::pair<std::string, IntervalUnitSpec>> split_interval_string(std::string_view text);

// The unit an upper-case word names (DAY, DAYS); nothing for another word.
std::optional<IntervalUnit> interval_unit_from_word(std::string_view upper_word);

}  // namespace vernatic::parser

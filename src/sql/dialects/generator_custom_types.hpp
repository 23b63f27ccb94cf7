// Type names the parser keeps as text (user-defined types and the dialect types without a kind
// of their own): the spelling each target dialect gives the well-known ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/dialect_type.hpp"

namespace vernatic {

struct CustomTypeSpelling {
  enum class Action : std::uint8_t {
    AsWritten,       // the stored name, unchanged, suffix included
    Replace,         // `name` as a keyword; a parenthesised suffix is dropped
    ReplaceSized,    // `name` as a keyword, or `sized` followed by the suffix when there is one
    BaseAsKeyword,   // the name before any suffix, upper-cased, as a keyword
    SpellingSized,   // `name` exactly as given, followed by the suffix
    Inner,           // the type in the suffix's brackets: a wrapper the target has no use for
    Refuse,          // the target has no type of this meaning: the name is refused
  };
  Action action = Action::AsWritten;
  std::string_view name = {};
  // ReplaceSized: the name when the stored name has a suffix; empty means `name`.
  std::string_view sized = {};
};

// The spelling of a custom type name for `d` (none: no dialect). `upper` is the stored name with
// ASCII letters upper-cased; `upper_base` the part of it before the first "(" (all of it when it
// has none). Names no table lists are written as stored.
CustomTypeSpelling custom_type_spelling(std::optional<DialectType> d, std::string_view upper,
                                        std::string_view upper_base);

// The serial an auto-numbered integer's other name stands for (SERIAL4 is SERIAL), from `upper`,
// the name upper-cased; empty when it is none.
std::string_view serial_of_alias(std::string_view upper);

}  // namespace vernatic

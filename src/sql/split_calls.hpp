// The calls that split a text into an array, by the names the dialects give them, the text first:
// at a plain separator, or at a pattern. Which SPLIT takes a pattern is a dialect fact
// (split_takes_pattern).
#pragma once

#include <string_view>

#include "base/ascii.hpp"

namespace vernatic {

struct SplitCall {
  std::string_view name;
  bool pattern;
};

inline constexpr SplitCall kSplitCalls[] = {
    {"STRING_TO_ARRAY", false},   {"STRING_SPLIT", false},    {"STR_SPLIT", false},
    {"SPLIT", false},             {"SPLIT_TO_ARRAY", false},  {"REGEXP_SPLIT_TO_ARRAY", true},
    {"STRING_SPLIT_REGEX", true}, {"STR_SPLIT_REGEX", true},  {"REGEXP_SPLIT", true},
};

inline const SplitCall* split_call(std::string_view name) {
  for (const SplitCall& c : kSplitCalls)
    if (quorlane::base::ascii_iequals(name, c.name)) return &c;
  return nullptr;
}

}  // namespace vernatic

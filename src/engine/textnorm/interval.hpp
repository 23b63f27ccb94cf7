// The first rewrite raw SQL meets on its way to a parser: every line comment becomes a block
// comment (-- x becomes /* x */, so that no later rewrite can hide text after it), an
// INTERVAL whose amount is an unparenthesised arithmetic expression gets parentheses
// (INTERVAL 1 + 2 DAY becomes INTERVAL (1 + 2) DAY), and an EXCLUDE list loses a trailing
// comma. Any dialect's text, its strings and comments read as `lexicon` says (a "--" that is
// no comment stays code); strings and quoted names are left as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/text/source.hpp"

namespace quorlane::textnorm {

// The rewritten text, or nothing when nothing changed (the caller keeps its own text).
std::optional<std::string> normalize_interval_text(std::string_view text, text::Lexicon lexicon = {});

}  // namespace quorlane::textnorm

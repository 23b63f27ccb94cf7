// Where a text holds T-SQL bracketed names ([a;b]), read as the bracketed-name pass reads
// them: inside brackets a quote or a ';' is part of the name.
#pragma once

#include <string_view>
#include <vector>

#include "engine/text/edit.hpp"

namespace quorlane::textnorm::passes {

// Each "[...]" outside strings, quoted names and comments, brackets included; a '[' that
// never closes starts none.
std::vector<text::Span> bracketed_names(std::string_view t);

}  // namespace quorlane::textnorm::passes

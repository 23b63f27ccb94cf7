// Steps of the text passes that other passes use too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/text/edit.hpp"
#include "engine/text/source.hpp"

namespace quorlane::textnorm {

// A FORMAT template as sample SQL: %d, %f and %i become 1, %s becomes project, %% a single
// %, and white space runs become single blanks.
std::string rewrite_percent_directives(std::string_view format);
// The spans of every pair of adjacent words IGNORE NULLS.
std::vector<text::Span> ignore_nulls_spans(const text::Source& src);
// Every word IREGEXP replaced by RLIKE.
std::vector<text::Replacement> iregexp_replacements(const text::Source& src);

}  // namespace quorlane::textnorm

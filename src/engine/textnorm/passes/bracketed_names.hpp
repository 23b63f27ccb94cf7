// Spans that a pass reads whole although the statement cut would end a statement inside
// them: T-SQL bracketed names ([a;b]) with the quotes the bracket scan reads between them,
// and template comments ({# a; b #}). The piece cut skips a ';' inside any of them.
#pragma once

#include <string_view>
#include <vector>

#include "engine/text/edit.hpp"
#include "engine/text/source.hpp"

namespace quorlane::textnorm::passes {

// The bracket scan's reading of a text: each "[...]" outside strings, quoted names and
// comments, brackets included (a '[' that never closes starts none), and each string or
// quoted name as it reads them, where a quote inside brackets is part of the name. Both in
// text order.
struct BracketReading {
  std::vector<text::Span> names;
  std::vector<text::Span> quoted;
};
BracketReading read_brackets(std::string_view t);
inline std::vector<text::Span> bracketed_names(std::string_view t) { return read_brackets(t).names; }

// Each "{# ... #}" outside strings, quoted names and comments: template comments do not
// nest, the first "#}" closes, and one that never closes is none.
std::vector<text::Span> jinja_comments(const text::Source& src);

}  // namespace quorlane::textnorm::passes

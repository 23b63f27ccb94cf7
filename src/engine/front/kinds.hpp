// The kinds of the statements a text holds, as its reading in a dialect shows them: each
// statement's own kind, the word that names it (SELECT, INSERT, DELETE, CREATE ...), and the
// kind of each statement that runs inside another: a data-changing CTE body, the main
// statement after WITH, the statement EXPLAIN ANALYZE or ANALYZE runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/front/front.hpp"

namespace quorlane::front {

// The kind of a statement whose kind cannot be known.
inline constexpr std::string_view kUnknownKind = "UNKNOWN";

// Upper case, in the order found, each once. From the text's reading in `d`; when it has none,
// from its words as `d` lexes them, a statement whose words do not tell its kind being UNKNOWN.
std::vector<std::string> statement_kinds(Front& input, gsp::Dialect d);

// Whether `word` (ASCII letter case ignored) is a kind statement_kinds may give: the word of a
// statement the tree models or keeps whole, WITH, or kUnknownKind.
bool known_statement_kind(std::string_view word);

// Whether an EXPLAIN runs the statement it describes (ANALYZE, alone or in its option list).
bool explain_runs(const gsp::Explain& e);

}  // namespace quorlane::front

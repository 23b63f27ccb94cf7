// How deep one statement may nest, in written levels: each parenthesis, subquery, derived
// table, CASE, call and set operation in parentheses is one. Every reader of SQL and the
// planner refuse past this one figure, so no analysis reads a text another refuses. About as
// deep as the engines go (DuckDB binds 1000 levels, PostgreSQL some thousands).
#pragma once

#include <cstddef>

namespace vernatic {

inline constexpr std::size_t kNestingLimit = 1000;

// Levels a reader opens that the text does not nest: the statement's own query, the clause and
// the innermost operand. A reader that counts its own steps allows these beyond the limit.
inline constexpr std::size_t kUnwrittenLevels = 4;

}  // namespace vernatic

// What a shift-reduce parser of SQL holds at the deepest point of a text: for an engine whose
// parser stack is small (SQLite's holds some hundred entries), a text it would refuse as a
// stack overflow is told apart from one it reads before it is handed over.
#pragma once

#include <cstddef>
#include <string_view>

namespace vernatic::pipeline {

struct ParserStackNeed {
  std::size_t entries = 0;  // at the deepest point
  std::size_t levels = 0;   // parentheses and CASE open there at most
};

// A measure, not a parse: each open parenthesis or CASE, each pending operator with its left
// operand, the clauses of an open query in their places (the empty ones a query pushes as it
// ends included), the parts of a join and of a WITH list count as a shift-reduce parser keeps
// them, an operator of lower precedence reducing those above it. The entries of each form are
// SQLite's, as measured on SQLite 3.40. Linear in the text.
ParserStackNeed parser_stack_need(std::string_view text);

}  // namespace vernatic::pipeline

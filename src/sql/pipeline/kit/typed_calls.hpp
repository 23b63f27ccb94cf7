// The calls the result-type table (result_types.def) may name, read from their nodes: the name
// the table knows a call by and its arguments, for the readers of an operand's type.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "sql/ast/ast.hpp"

namespace vernatic::normalise {

struct TypedCall {
  std::string_view name;
  std::vector<const Expression*> args;  // the first first
};

// The call as the table may name it; nothing for a node that is no call, or a form the table does
// not type (FLOOR to a scale, ROUND to places).
std::optional<TypedCall> typed_call(const Expression& e);

}  // namespace vernatic::normalise

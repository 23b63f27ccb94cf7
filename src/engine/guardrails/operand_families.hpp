// The operand typer of the policy check: the family of every operand the engine types (see
// operators_no_builtin_takes.def), and the operators, casts and row fields of a text that no
// builtin of the dialect takes over them.
#pragma once

#include <string>
#include <vector>

#include "engine/front/front.hpp"

namespace quorlane::guardrails {

// The operators and casts of the text whose operands, of the families the text writes, no
// builtin of the dialect takes (PostgreSQL `1 || 2`, `1::json`), each as written, once: the
// engine runs them only through an operator or cast a user made before the text.
std::vector<std::string> operators_no_builtin_takes(front::Front& input);

// The fields read of a row value of a schema table's type that the table has no column of
// (PostgreSQL `(NULL::users).g` is g(users), a routine made before the text), each as written.
std::vector<std::string> row_fields_no_column_holds(front::Front& input);

}  // namespace quorlane::guardrails

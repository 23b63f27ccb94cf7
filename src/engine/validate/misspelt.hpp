// Calls of names that are no builtin of the dialect but one edit away from one (lenght for
// length, date_trunk for date_trunc): a misspelling the engine refuses, reported like a
// misspelt column, with the builtins it may have meant. Any other unknown name is taken for the
// user's own function and keeps its stub.
#pragma once

#include <optional>
#include <string_view>

#include "engine/common/sql_dialect.hpp"
#include "engine/validate/result.hpp"

namespace quorlane::validate {

// Whether two names are one insertion, deletion, substitution or swap of neighbours apart
// (ASCII case aside).
bool one_edit_apart(std::string_view a, std::string_view b);

// The error for a call of `name` in `dialect`, when it is a misspelt builtin.
std::optional<ValidationError> misspelt_function(std::string_view name, SqlDialect dialect);

}  // namespace quorlane::validate
